/*
 * Maps the framework's cursor codes onto Qt cursor shapes and keeps one process-wide screen
 * cursor. SetScreenCursor shows it as a single application override cursor: the previous override
 * is replaced rather than stacked, and it is removed when the cursor returns to crDefault.
 */
#include "Cursors.h"

#include <QApplication>
#include <QCursor>

namespace ui {

namespace {

// crDefault here means no override is installed, so this value and the Qt override stack always
// change together.
TCursor current = crDefault;

Qt::CursorShape ToQtShape(TCursor c) {
    switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crDrag: case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    // crArrow, crDefault and any unlisted code fall back to the plain arrow.
    default: return Qt::ArrowCursor;
    }
}

}  // namespace

TCursor ScreenCursor() { return current; }

int CursorShape(TCursor cursor) { return ToQtShape(cursor); }

void SetScreenCursor(TCursor cursor) {
    // Setting the same cursor again returns early, so the override stack never gets a duplicate
    // entry.
    if (cursor == current) return;
    // Without a QGuiApplication only the stored value changes, and ScreenCursor still reports it.
    const bool app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    // One override at a time: the previous shape is replaced, never stacked.
    if (app && current != crDefault) QGuiApplication::restoreOverrideCursor();
    current = cursor;
    if (app && cursor != crDefault) QGuiApplication::setOverrideCursor(QCursor(ToQtShape(cursor)));
}

}  // namespace ui
