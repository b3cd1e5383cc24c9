#include "download/Downloader.h"

void CDownloader::ParseYouPorn()
{
    if (m_found)
        return;
}
