#pragma once

// The benchmark's own Wayland client on a wlroots compositor (sway): it presses
// keys through one virtual keyboard kept for the whole run (the seat has a
// keyboard only while one exists) and follows the output's pixels through
// screen copies that wait for damage, each stamped with the compositor's own
// time of the commit that put the frame on screen (CLOCK_MONOTONIC).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class ScreenProbe
{
public:
    // One frame the compositor committed: its time and the pixels it changed
    // (index into the image, new value).
    struct Frame
    {
        int64_t ns = 0;
        std::vector<std::pair<uint32_t, uint32_t>> changes;
    };

    ScreenProbe();
    ~ScreenProbe();

    // Connects to `display` (a socket name or path), makes the keyboard and
    // starts following the first output. False, with a message on standard
    // error, when the compositor lacks a protocol.
    bool open(const char *display);

    int width() const;
    int height() const;
    // The screen as of the last frame seen, 0xAARRGGBB (or XRGB) per pixel.
    const std::vector<uint32_t> &image() const;
    // The time of the last frame seen, and how many frames were seen.
    int64_t lastFrameNs() const;
    long frameCount() const;

    // Presses and releases the evdev key `code` while `modifiers` (evdev codes
    // of Ctrl, Alt, Shift) are held. Returns the monotonic time just before the
    // press left for the compositor.
    int64_t tap(int code, std::initializer_list<int> modifiers = {});

    // Handles the compositor's events until the monotonic time `deadlineNs`.
    // False when the connection broke.
    bool pumpUntil(int64_t deadlineNs);

    // Keeps every frame seen from now on (with the changes it made) until
    // stopRecording(), which hands them over.
    void startRecording();
    std::vector<Frame> stopRecording();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The monotonic clock in nanoseconds, the clock of the compositor's stamps.
int64_t monotonicNs();
