#pragma once

#include "platform/HttpSession.h"

#include <QString>

// The note a page's answer leaves before the search: "the server answered
// 404 Not Found for the page" for an error answer, empty otherwise.
QString PageNote(const HttpAnswer& answer);
