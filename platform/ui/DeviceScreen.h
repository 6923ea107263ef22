// The device screen on the host: one Qt top-level window of the device's size
// that shows the composed window images and turns the PC's keyboard and mouse
// into keypad keys and stylus taps (see Input.cpp).
//
// A plain window with a backing store of its own rather than a widget: the
// layer knows what changed on the screen and when the UI thread goes idle, so
// it composes the changed area into the store and flushes it itself, without
// Qt's repaint manager and the posted update request of every frame. A large
// window repainted at every frame (the waveform view) paints straight into
// the store while nothing covers it, so its frames are shown without a copy
// (see WindowManager::ComposeIntoStore).
//
// On X the store is memory shared with the server (MIT-SHM) where Qt could set
// it up so: a flush only asks the server to copy the pixels, which it does in
// its own time. Nothing writes into pixels the server may still be reading: a
// question goes to the server right after each flush, and whatever is about to
// draw into the store (the composing, or a window whose pixels lie there)
// first makes sure its answer is in, which it nearly always is by the next
// frame (no wait, no system call). Qt's own guard, a round trip at every
// beginPaint over pixels flushed before, would cost one at every frame; so the
// pixels the windows drew in the store themselves are left out of the area the
// store is told is painted. Without shared memory the flush copies the pixels
// at once, and the store is told of every pixel that changed.
#pragma once

#include <QBackingStore>
#include <QRegion>
#include <QWindow>

#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/ui/WindowManager.h"

struct xcb_connection_t;

namespace platform::ui
{

class DeviceScreen : public QWindow
{
public:
    explicit DeviceScreen(QSize size);
    ~DeviceScreen() override;

    // Composes `area` of the screen from the windows' pixels into the backing
    // store and flushes it (UI thread). While the window is not exposed the area
    // waits for the exposure, which shows the whole screen.
    void Show(const QRegion& area);

    // Before `hwnd` draws into its pixels (UI thread): a window whose pixels lie
    // in the store waits there until the X server has read what was shown last.
    void WillDraw(HWND hwnd);
    // Whether `hwnd` paints straight into the store now (UI thread).
    bool PaintsIntoStore(HWND hwnd) const;
    // What the last flush put on the screen, in the window's coordinates (UI
    // thread): only what changed since the one before, unless exposed.
    const QRegion& LastFlushed() const { return m_flushed; }
    // Called on the UI thread after each flush with what it put on the screen
    // (a bench counting the frames that reach it); none when empty.
    void SetFlushObserver(std::function<void(const QRegion&)> observer) { m_flushObserver = std::move(observer); }
    // Keys. A press taken gives one key-down, its release one key-up; nothing
    // else does. A held key is no new press, whatever the platform marks: X
    // repeats a held key as a release and a press with one time stamp, which Qt
    // marks only when it has read both, so on X a press stamped as its key's
    // last release is a repeat, and a release while the server still has the
    // key down is held back until the server has it up (or a press of a later
    // time comes, or the screen loses the keyboard); a press of a key already
    // down is a repeat on every platform. A release whose press was not taken
    // (it went to another program) is dropped, and on X the keys down go up when
    // the screen loses the keyboard. Keys sent by the test harness (not from the
    // window system) go through as they come.
    //
    // Covered by the screen of a program this one started (UI thread): nothing
    // is shown and no key press or tap is taken while covered (the release of
    // one taken before still is); uncovered, the whole screen is shown as it is.
    void SetCovered(bool covered);
    bool Covered() const { return m_covered; }

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The store's image when windows may paint into it: only where nothing but
    // the layer writes the store's pixels and a flush puts them on the screen
    // (the offscreen, framebuffer and X platforms), at the store's size, 32 bits
    // a pixel with no alpha that anything reads.
    QImage* SharedImage();
    QSize StoreSize() const;
    // The answer to the question asked after the last flush, waited for when it
    // is not in yet.
    void WaitForServer();
    // Whether the X server has key `code` down now (a round trip).
    bool HeldOnServer(unsigned code) const;
    // The releases held back while their keys were down on the server, let go
    // once the server has them up.
    void CheckHeldBackReleases();

    static constexpr int kStoreMargin = 2;
    // How often a release held back asks the server again.
    static constexpr int kReleaseCheckMs = 50;
    QBackingStore m_store;
    bool m_mayShare = false;
    bool m_onX = false;
    xcb_connection_t* m_x = nullptr;     // Qt's connection to the X server
    int m_margin = 0;                    // the store's pixels beyond each edge of the window
    const uchar* m_sharedBits = nullptr; // the store's pixels when windows were given some
    // Whether the store's pixels are memory the X server reads after a flush,
    // found once for each place they have had.
    const uchar* m_checkedBits = nullptr;
    bool m_serverReads = false;
    bool m_asked = false;    // a question went to the server after the last flush
    unsigned m_question = 0; // its sequence number on Qt's connection
    std::vector<WindowManager::SharedSurface> m_shared;
    QRegion m_flushed;
    std::function<void(const QRegion&)> m_flushObserver;
    bool m_covered = false;
    // A key by its virtual key, as the programs see it.
    struct Key {
        bool down = false;             // its press was taken, its release not given yet
        bool heldBack = false;         // a release came while the server still had it down
        unsigned code = 0;             // the platform's code of its last press or release
        bool released = false;         // a release came from the window system...
        std::uint64_t releaseTime = 0; // ...with this time stamp
    };
    std::map<int, Key> m_keys;
    QTimer m_releaseCheck;
    bool m_stylusDown = false; // a tap taken and not yet lifted
};

} // namespace platform::ui
