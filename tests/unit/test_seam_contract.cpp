// The seam's contract (tests/contract/) on the scripted backend: the model
// the Linux backend runs on, scripted as a desktop would act.

#include <set>

#include "contract/seam_contract.h"
#include "platform/scripted/scripted_platform.h"

using namespace platform;

namespace contract {

namespace {

class ScriptedDesktop : public Desktop {
public:
    ScriptedDesktop() { install(&sp_); }
    ~ScriptedDesktop() override { install(nullptr); }

    Platform& platform() override { return sp_; }

    bool pumpUntil(const std::function<bool()>& done) override {
        Message message;
        while (sp_.peekMessage(message))
            if (message.message != WM_QUIT) sp_.dispatchMessage(message);
        return done();
    }

    // Keys go to the active window; while another program has the focus,
    // they go to it, and only the keyboard's state is left for the return.
    void key(int vk, bool down) override {
        if (elsewhere_) {
            if (!down) releasedElsewhere_.insert(vk);
            return;
        }
        sp_.queueKey(sp_.activeWindow(), vk, down, false);
    }
    void repeatKey(int vk) override { sp_.queueKey(sp_.activeWindow(), vk, true, true); }

    void minimiseFromOutside(WindowHandle window) override { sp_.minimizeFromOutside(window); }
    void restoreFromOutside(WindowHandle window) override { sp_.activateFromOutside(window); }
    void focusElsewhere(WindowHandle) override {
        sp_.activateOtherApplication();
        elsewhere_ = true;
    }
    // The window gets the keyboard back as the keyboard is now, as Windows
    // brings a thread's key state up to date when it is activated.
    void focusBack(WindowHandle window) override {
        elsewhere_ = false;
        for (int vk : releasedElsewhere_) sp_.setKeyState(vk, false);
        releasedElsewhere_.clear();
        sp_.activateFromOutside(window, WA_CLICKACTIVE);
    }
    void closeBox(WindowHandle window) override { sp_.closeFromOutside(window); }

private:
    ScriptedPlatform sp_;
    bool elsewhere_ = false;
    std::set<int> releasedElsewhere_;
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<ScriptedDesktop>(); }

}  // namespace contract
