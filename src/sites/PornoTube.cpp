#include "download/Downloader.h"

void CDownloader::ParsePornoTube()
{
    if (m_found)
        return;
}
