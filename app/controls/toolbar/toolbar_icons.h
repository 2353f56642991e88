#pragma once

#include <QStringView>

// Names of the rounded Material icons the annotation toolbar and its panels show.
namespace pictarra::app::toolbar_icons {
// Pointer mode while recording: the navigation arrow, mirrored, is the classic mouse pointer.
inline constexpr QStringView pointer = u"near_me";
inline constexpr QStringView move = u"open_with"; // move the selection
inline constexpr QStringView text = u"title";
inline constexpr QStringView pen = u"edit";
inline constexpr QStringView highlighter = u"border_color";
inline constexpr QStringView eraser = u"auto_fix_normal";
inline constexpr QStringView undo = u"undo";
inline constexpr QStringView redo = u"redo";
inline constexpr QStringView clear = u"delete_outline";
inline constexpr QStringView copy = u"content_copy";
inline constexpr QStringView save = u"save_alt";
inline constexpr QStringView upload = u"link";
inline constexpr QStringView close = u"close";
} // namespace pictarra::app::toolbar_icons
