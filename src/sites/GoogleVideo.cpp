#include "download/Downloader.h"

void CDownloader::ParseGoogleVideo()
{
    if (m_found)
        return;
}
