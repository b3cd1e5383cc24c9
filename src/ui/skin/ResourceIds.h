#pragma once

#include <QString>

// Ids of the program's pictures, cursor, icon and bitmap strip. Each lives in
// the Qt resource system under its kind and id, for example ":/gif/146".
enum : int {
    IDI_MAIN = 128,
    IDR_GIF_WEBSITE = 142,
    IDC_LINK_CURSOR = 143,
    IDR_GIF_CLOSE = 144,
    IDR_GIF_BACKGROUND = 146,
    IDR_GIF_FOLDER = 148,
    IDR_GIF_DOWNLOAD = 149,
    IDB_FOLDER_IMAGES = 151,
};

inline QString GifResourcePath(int id) { return QStringLiteral(":/gif/%1").arg(id); }
inline QString CursorResourcePath(int id) { return QStringLiteral(":/cursor/%1").arg(id); }
inline QString IconResourcePath(int id) { return QStringLiteral(":/icon/%1").arg(id); }
inline QString BitmapResourcePath(int id) { return QStringLiteral(":/bitmap/%1").arg(id); }
