/*
 * Gives the checker an HttpSession with a fixed name; destruction calls Stop.
 */
#include "version/Version.h"

CVersion::CVersion(std::chrono::milliseconds)
    : HttpSession(QStringLiteral("Tamble Downloader 1.0"))
{
}

CVersion::~CVersion()
{
    Stop();
}

void CVersion::Start() {}

void CVersion::Stop() {}
