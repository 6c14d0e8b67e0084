/*
 * A bare container control whose peer is a QFrame, starting at 320×240.
 */
#include "Frames.h"

#include <QFrame>

namespace ui {

TFrame::TFrame(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 320, 240); }

QWidget* TFrame::CreatePeer(QWidget* parentWidget) { return new QFrame(parentWidget); }

}  // namespace ui
