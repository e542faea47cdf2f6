// What the form itself does when it opens: binds ThisForm to its window
// and plays the start-up sound.
#include <sched.h>

#include <system_error>

#include "form/methods.h"
#include "host/core/processes/extlib.h"

namespace trovix::form {

void Methods::formOpen(EventInfo& eventInfo) {
    if (eventInfo.isPreFilter()) {
        return;
    }
    ThisForm.attach(form_, "Trovix");
    Datei = host_.windowsDir() + "\\" + "tataa.wav";
    if (host_.isFile(Datei)) {
        playwav(Datei);
    }
}

namespace {

// Loads the library and asks it to play `hostFile`; the library comes back
// so that it stays loaded while the sound plays on. A library or function
// that cannot be had brings no message: the sound is a nicety.
std::shared_ptr<ExternalLibrary> playOnce(const std::string& libraryPath,
                                          const std::optional<std::string>& hostFile) {
    auto library = ExternalLibrary::load(libraryPath);
    if (!library) {
        return nullptr;
    }
    auto function = (*library)->cstringFunction("playwav");
    if (function && hostFile) {
        function(hostFile->c_str());
    }
    return *library;
}

// A new thread may start on the CPU of the thread that made it (it does
// where the scheduler does not spread new threads, as in many virtual
// machines) and take turns with the window there; so the sound thread
// steps off the window's CPU at once, then may go anywhere.
void leaveCpu(int windowCpu) {
    cpu_set_t allowed;
    if (windowCpu < 0 || windowCpu >= CPU_SETSIZE ||
        sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return;
    }
    cpu_set_t others = allowed;
    CPU_CLR(windowCpu, &others);
    if (CPU_COUNT(&others) == 0 || sched_setaffinity(0, sizeof others, &others) != 0) {
        return;
    }
    sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace

// The external call of playwave's playwav. The form speaks DOS paths; the
// library gets the file as the host names it. Loading the library (and what
// it loads in turn) is slow, so it happens on a thread of its own and the
// window does not wait; the thread gets copies of what it needs and hands
// the library back through playwave_, read only after the join.
void Methods::playwav(const std::string& datei) {
    if (!options_.playwaveLibrary) {
        return;
    }
    waitForSound();  // an earlier opening's call comes first
    std::optional<std::string> hostFile = host_.toHost(datei);
    if (options_.soundAfterPaint && !soundStarted_) {
        heldSound_ = std::move(hostFile);
        return;
    }
    playOffThread(*options_.playwaveLibrary, std::move(hostFile));
}

void Methods::playOffThread(std::string library, std::optional<std::string> hostFile) {
    try {
        sound_ = std::jthread([this, library, hostFile, windowCpu = sched_getcpu()] {
            leaveCpu(windowCpu);
            playwave_ = playOnce(library, hostFile);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the window waits for the sound as it once did.
        playwave_ = playOnce(library, hostFile);
    }
}

void Methods::startSound() {
    soundStarted_ = true;
    if (heldSound_ && options_.playwaveLibrary) {
        std::optional<std::string> hostFile = std::move(*heldSound_);
        heldSound_.reset();
        playOffThread(*options_.playwaveLibrary, std::move(hostFile));
    }
}

void Methods::waitForSound() {
    if (heldSound_) {
        startSound();
    }
    if (sound_.joinable()) {
        sound_.join();
    }
}

}  // namespace trovix::form
