// The screen's cursor, as the original platform's Screen.Cursor: one
// process-wide shape that every window shows while it is not crDefault.
#pragma once

namespace ui {

using TCursor = short;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16,
                  crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22;

TCursor ScreenCursor();
// Shows the shape over every window of the program; crDefault gives each window its own back.
void SetScreenCursor(TCursor cursor);
// The Qt shape that stands for a cursor.
int CursorShape(TCursor cursor);

}  // namespace ui
