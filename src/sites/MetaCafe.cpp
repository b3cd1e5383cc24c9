#include "download/Downloader.h"

void CDownloader::ParseMetaCafe()
{
    if (m_found)
        return;
}
