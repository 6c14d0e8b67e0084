// The progress bar, and window messages posted to a form.
#pragma once

#include "Controls.h"

#include <cstdint>

namespace ui {

class TCustomForm;

class TProgressBar : public TWinControl {
    OX_OBJECT(TProgressBar, TWinControl)
public:
    explicit TProgressBar(TComponent* AOwner = nullptr);
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetMin(int v);
    void SetMax(int v);
    // Kept within Min..Max, as the original control did.
    void SetPosition(int v);

protected:
    QWidget* CreatePeer(QWidget* parentWidget) override;
    void UpdatePeer() override;

private:
    int min_ = 0, max_ = 100, position_ = 0;
};

// A message posted to a form's window: delivered from the event loop after the
// poster has returned, to every installed handler, while the form still exists.
struct TPostedMessage {
    unsigned Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
};
using TPostedMessageHandler = std::function<void(TCustomForm* Target, const TPostedMessage& Message)>;
int AddPostedMessageHandler(TPostedMessageHandler handler);
void RemovePostedMessageHandler(int id);
void PostFormMessage(TCustomForm* target, unsigned msg, intptr_t wParam, intptr_t lParam);
// The same message delivered now, before the sender goes on.
void SendFormMessage(TCustomForm* target, unsigned msg, intptr_t wParam, intptr_t lParam);

// A message sent now to any window control: a form's goes to the form
// handlers above, any other control's to the control handlers below.
using TControlMessageHandler = std::function<void(TWinControl* Target, const TPostedMessage& Message)>;
int AddControlMessageHandler(TControlMessageHandler handler);
void RemoveControlMessageHandler(int id);
void SendControlMessage(TWinControl* target, unsigned msg, intptr_t wParam, intptr_t lParam);

}  // namespace ui
