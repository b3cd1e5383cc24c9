/*
 * Looks up the main window's child widgets by object name for tests: Part finds a descendant by
 * name and type, and each inline accessor ties one fixed name to its widget type, so tests read
 * and click parts without reaching into the window's members.
 */
#pragma once

#include "ui/ActivityLog.h"
#include "ui/skin/SkinButton.h"
#include "ui/skin/SkinEdit.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

// The main window's parts, found by their object names as a tool finds them.
template <typename T>
T& Part(const QWidget& window, const char* name)
{
    // findChild searches all descendants, not just direct children, and gives null when no child
    // has this name or when the named child is not a T.
    T* part = window.findChild<T*>(QLatin1String(name));
    // A missing or wrongly typed part is reported with its name as a nonfatal failure.
    if (!part)
        ADD_FAILURE() << "no part named " << name;
    return *part;
}

inline SkinEdit& LinkBox(const QWidget& w) { return Part<SkinEdit>(w, "link"); }
inline SkinEdit& FolderBox(const QWidget& w) { return Part<SkinEdit>(w, "folder"); }
inline SkinButton& DownloadButton(const QWidget& w) { return Part<SkinButton>(w, "download"); }
inline SkinButton& SelectFolderButton(const QWidget& w) { return Part<SkinButton>(w, "selectFolder"); }
inline SkinButton& CloseButton(const QWidget& w) { return Part<SkinButton>(w, "close"); }
inline SkinButton& WebsiteButton(const QWidget& w) { return Part<SkinButton>(w, "website"); }
inline ActivityLog& Log(const QWidget& w) { return Part<ActivityLog>(w, "log"); }
inline QLabel& LinkLabel(const QWidget& w) { return Part<QLabel>(w, "linkLabel"); }
inline QLabel& FolderLabel(const QWidget& w) { return Part<QLabel>(w, "folderLabel"); }
inline QLabel& HelpLabel(const QWidget& w) { return Part<QLabel>(w, "help"); }
