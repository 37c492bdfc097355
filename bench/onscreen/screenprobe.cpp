/*
 * Drives a Wayland compositor as an ordinary client, pressing keys through a virtual keyboard and
 * following the output's pixels through wlr screen copies. The registry listener binds the seat,
 * shared memory, output, virtual keyboard manager and screen copy manager. open() then makes the
 * keyboard, uploads a US keymap and starts CopiesInFlight captures. Each capture's frame listener
 * makes a matching shared-memory buffer and asks for a copy with damage. On ready, take() merges
 * the damaged rectangle into the persistent image, records changed pixels when recording, and
 * captures again with the same Copy. Frame events are dispatched only while pumpUntil() runs, and
 * any failure sets broken, which ends pumping.
 */
#include "screenprobe.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

// Seconds are widened to 64 bits before scaling, so 12 s and 5 ns give 12000000005 without
// overflow.
int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

namespace {

// Copies of the output in flight at once: the compositor fills the one asked
// first at its next commit with damage while the others wait for the commits
// after it, so a commit that comes while a used copy is being asked for again
// is still seen with its own time.
constexpr int CopiesInFlight = 3;

// A shared-memory buffer the compositor copies the output into.
struct ShmBuffer
{
    wl_buffer *buffer = nullptr;
    // Starts as MAP_FAILED, the value mmap reports on failure, so the destructor unmaps only a
    // real mapping.
    void *data = MAP_FAILED;
    // stride times height, the length munmap needs.
    size_t size = 0;
    uint32_t format = 0;
    int width = 0, height = 0, stride = 0;

    ~ShmBuffer()
    {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (data != MAP_FAILED)
            munmap(data, size);
    }
};

} // namespace

struct ScreenProbe::Private
{
    struct Copy
    {
        // Set by capture() so the static listener callbacks, which only get the Copy, can reach
        // the shared state.
        Private *owner = nullptr;
        zwlr_screencopy_frame_v1 *frame = nullptr;
        std::unique_ptr<ShmBuffer> shm;
        // A width or height of -1 means no damage event came for this copy, and take() then treats
        // the whole output as changed.
        int dx = 0, dy = 0, dw = -1, dh = -1; // the damage since the last copy
    };

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    wl_shm *shm = nullptr;
    wl_output *output = nullptr;
    zwp_virtual_keyboard_manager_v1 *keyboardManager = nullptr;
    zwp_virtual_keyboard_v1 *keyboard = nullptr;
    zwlr_screencopy_manager_v1 *copyManager = nullptr;
    // The bound version, 2 or 3; it decides whether the copy is asked for on the buffer event or
    // on buffer_done.
    uint32_t copyVersion = 0;
    Copy copies[CopiesInFlight];
    // Each is 1 shifted by that modifier's index in the uploaded keymap, filled by uploadKeymap().
    uint32_t modCtrl = 0, modAlt = 0, modShift = 0;

    // width times height pixels, row-major without stride padding, allocated by the first take().
    std::vector<uint32_t> image;
    int width = 0, height = 0;
    int64_t lastFrameNs = 0;
    long frames = 0;
    bool recording = false;
    // Set by any failure; it stops pumpUntil() and makes open() fail.
    bool broken = false;
    std::vector<Frame> recorded;

    ~Private();
    bool uploadKeymap();
    void capture(Copy &copy);
    std::unique_ptr<ShmBuffer> makeBuffer(uint32_t format, int w, int h, int stride);
    void take(Copy &copy, int64_t ns);
    uint32_t timeMs() const { return uint32_t(monotonicNs() / 1000000); }
    uint32_t modifierMask(int code) const;

    static Copy &copyOf(void *data);
    static void copyWhenReady(Copy &copy);
    static const wl_registry_listener registryListener;
    static const zwlr_screencopy_frame_v1_listener frameListener;
};

const wl_registry_listener ScreenProbe::Private::registryListener = {
    [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
        auto *p = static_cast<Private *>(data);
        // Only the first seat and first output announced are kept; the keyboard and the captures
        // attach to them.
        if (!strcmp(interface, wl_seat_interface.name) && !p->seat)
            p->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (!strcmp(interface, wl_shm_interface.name))
            p->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (!strcmp(interface, wl_output_interface.name) && !p->output)
            p->output = static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        else if (!strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name))
            p->keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        else if (!strcmp(interface, zwlr_screencopy_manager_v1_interface.name) && version >= 2) {
            // Version 2 is the least accepted because copy_with_damage needs it; 3 is the cap
            // because the listener's buffer_done and linux_dmabuf entries are the version-3
            // events.
            p->copyVersion = version < 3 ? version : 3;
            p->copyManager = static_cast<zwlr_screencopy_manager_v1 *>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, p->copyVersion));
        }
    },
    [](void *, wl_registry *, uint32_t) {},
};

// The listener data is the Copy's address, registered in capture().
ScreenProbe::Private::Copy &ScreenProbe::Private::copyOf(void *data)
{
    return *static_cast<Copy *>(data);
}

// With damage, the compositor holds the copy until the output next changes, so each ready event
// marks a new frame.
void ScreenProbe::Private::copyWhenReady(Copy &copy)
{
    zwlr_screencopy_frame_v1_copy_with_damage(copy.frame, copy.shm->buffer);
}

const zwlr_screencopy_frame_v1_listener ScreenProbe::Private::frameListener = {
    // buffer: the shared-memory form the copy takes; used as soon as it is
    // announced on version 2, after buffer_done on version 3.
    [](void *data, zwlr_screencopy_frame_v1 *, uint32_t format, uint32_t w, uint32_t h, uint32_t stride) {
        Copy &copy = copyOf(data);
        // The buffer is reused across repeated captures while format, width and height stay the
        // same, so no new pool is made per frame.
        if (!copy.shm || copy.shm->format != format || copy.shm->width != int(w) ||
            copy.shm->height != int(h))
            copy.shm = copy.owner->makeBuffer(format, int(w), int(h), int(stride));
        // Version 2 has no buffer_done, so the copy is asked for here; if makeBuffer failed, shm
        // is null, broken is set and no copy is asked for.
        if (copy.owner->copyVersion < 3 && copy.shm)
            copyWhenReady(copy);
    },
    [](void *, zwlr_screencopy_frame_v1 *, uint32_t) {}, // flags: the y-inversion of GL renderers
    [](void *data, zwlr_screencopy_frame_v1 *, uint32_t secHi, uint32_t secLo, uint32_t nsec) {
        Copy &copy = copyOf(data);
        // The seconds come split into high and low halves: secHi 0, secLo 100 and nsec 5 give
        // 100000000005 ns.
        const int64_t sec = (int64_t(secHi) << 32) | secLo;
        copy.owner->take(copy, sec * 1000000000 + nsec);
    },
    [](void *data, zwlr_screencopy_frame_v1 *) {
        Copy &copy = copyOf(data);
        fprintf(stderr, "screen copy failed\n");
        // The failed frame is neither destroyed nor captured again; broken stops pumping and
        // open() reports failure.
        copy.owner->broken = true;
    },
    [](void *data, zwlr_screencopy_frame_v1 *, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
        Copy &copy = copyOf(data);
        // Kept for take(), which copies only this rectangle into the image.
        copy.dx = int(x);
        copy.dy = int(y);
        copy.dw = int(w);
        copy.dh = int(h);
    },
    [](void *, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t, uint32_t) {}, // linux_dmabuf: shm only
    [](void *data, zwlr_screencopy_frame_v1 *) {
        // buffer_done: every buffer form is announced, so shm now matches one and the copy can be
        // asked for.
        Copy &copy = copyOf(data);
        if (copy.shm)
            copyWhenReady(copy);
    },
};

ScreenProbe::Private::~Private()
{
    // Frames and buffers are released while the display is still connected, because the destroy
    // requests need the connection.
    for (Copy &copy : copies) {
        if (copy.frame)
            zwlr_screencopy_frame_v1_destroy(copy.frame);
        copy.shm.reset();
    }
    if (keyboard)
        zwp_virtual_keyboard_v1_destroy(keyboard);
    if (display) {
        // Flushing sends the queued destroy requests before the connection closes.
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
}

std::unique_ptr<ShmBuffer> ScreenProbe::Private::makeBuffer(uint32_t format, int w, int h, int stride)
{
    auto buffer = std::make_unique<ShmBuffer>();
    buffer->format = format;
    buffer->width = w;
    buffer->height = h;
    buffer->stride = stride;
    // For example a stride of 7680 bytes (1920 pixels of 4 bytes) and height 1080 give 8294400
    // bytes.
    buffer->size = size_t(stride) * size_t(h);
    const int fd = memfd_create("screen-copy", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(buffer->size)) != 0) {
        if (fd >= 0)
            close(fd);
        broken = true;
        return nullptr;
    }
    buffer->data = mmap(nullptr, buffer->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The pool and fd are released right after the buffer is made; the wl_buffer and the mapping
    // keep the memory alive.
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(buffer->size));
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, stride, format);
    wl_shm_pool_destroy(pool);
    close(fd);
    // Checked after the Wayland objects exist; returning nullptr destroys the ShmBuffer, whose
    // destructor also destroys its wl_buffer.
    if (buffer->data == MAP_FAILED) {
        broken = true;
        return nullptr;
    }
    return buffer;
}

void ScreenProbe::Private::capture(Copy &copy)
{
    copy.owner = this;
    // Cleared so a frame that reports no damage is taken whole.
    copy.dw = copy.dh = -1;
    // Overlay_cursor is 0, so the cursor is left out of the copy.
    copy.frame = zwlr_screencopy_manager_v1_capture_output(copyManager, 0, output);
    zwlr_screencopy_frame_v1_add_listener(copy.frame, &frameListener, &copy);
}

// A frame is on screen: what changed since the last one goes into the image
// (and the recording), and the copy is asked for again at once.
void ScreenProbe::Private::take(Copy &copy, int64_t ns)
{
    // A screen copy frame serves one copy only, so it is destroyed before capture() makes the
    // next.
    zwlr_screencopy_frame_v1_destroy(copy.frame);
    copy.frame = nullptr;
    const ShmBuffer &shmCopy = *copy.shm;
    // The image takes its size from the first buffer seen.
    if (image.empty()) {
        width = shmCopy.width;
        height = shmCopy.height;
        image.assign(size_t(width) * size_t(height), 0);
    }
    // The first copy, or no damage reported: the whole output may have changed.
    if (frames == 0 || copy.dw < 0) {
        copy.dx = copy.dy = 0;
        copy.dw = width;
        copy.dh = height;
    }
    Frame frame;
    frame.ns = ns;
    const int x1 = copy.dx, y1 = copy.dy;
    // Clamped to the image: damage at x 1900 with width 40 on a 1920-wide output ends at 1920.
    const int x2 = std::min(width, copy.dx + copy.dw), y2 = std::min(height, copy.dy + copy.dh);
    for (int y = y1; y < y2; ++y) {
        // Rows are addressed by stride in bytes, which may exceed four bytes per pixel.
        const auto *row = reinterpret_cast<const uint32_t *>(static_cast<const char *>(shmCopy.data) +
                                                             size_t(y) * size_t(shmCopy.stride));
        for (int x = x1; x < x2; ++x) {
            // Row-major: y 2, x 5 on a 1920-wide image gives 3845.
            const uint32_t index = uint32_t(y) * uint32_t(width) + uint32_t(x);
            const uint32_t pixel = row[x] | 0xff000000u; // the output is opaque
            // Pixels inside the damage that did not change are skipped, so changes lists only real
            // changes.
            if (image[index] != pixel) {
                image[index] = pixel;
                if (recording)
                    frame.changes.emplace_back(index, pixel);
            }
        }
    }
    // The compositor's stamp of the commit, not the time the event was read.
    lastFrameNs = ns;
    ++frames;
    if (recording)
        recorded.push_back(std::move(frame));
    // Asking again at once keeps CopiesInFlight captures waiting for commits.
    capture(copy);
}

uint32_t ScreenProbe::Private::modifierMask(int code) const
{
    // Left and right keys share one mask bit.
    switch (code) {
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL:
        return modCtrl;
    case KEY_LEFTALT:
    case KEY_RIGHTALT:
        return modAlt;
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT:
        return modShift;
    default:
        return 0;
    }
}

// The keyboard's map: the common US layout, compiled by xkbcommon and handed
// over as a file descriptor.
bool ScreenProbe::Private::uploadKeymap()
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{};
    names.layout = "us";
    xkb_keymap *keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char *text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    bool ok = false;
    if (text) {
        // Indices come from the compiled keymap, so the masks sent by tap() match the map the
        // compositor receives.
        modCtrl = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        modAlt = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT);
        modShift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
        // The size sent counts the terminating zero byte.
        const size_t size = strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        // libwayland duplicates the fd when the request is marshalled, so it can be closed right
        // after.
        if (fd >= 0 && write(fd, text, size) == ssize_t(size)) {
            zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
            ok = true;
        }
        if (fd >= 0)
            close(fd);
        // xkb_keymap_get_as_string returns memory that is released with free.
        free(text);
    }
    if (keymap)
        xkb_keymap_unref(keymap);
    if (context)
        xkb_context_unref(context);
    return ok;
}

ScreenProbe::ScreenProbe() : d(std::make_unique<Private>()) {}

ScreenProbe::~ScreenProbe() = default;

bool ScreenProbe::open(const char *display)
{
    // A null name makes libwayland use its default display.
    d->display = wl_display_connect(display);
    if (!d->display) {
        fprintf(stderr, "cannot connect to the Wayland display %s\n", display ? display : "(default)");
        return false;
    }
    d->registry = wl_display_get_registry(d->display);
    wl_registry_add_listener(d->registry, &Private::registryListener, d.get());
    // The round trip delivers every global, so the checks below see all bindings.
    wl_display_roundtrip(d->display);
    if (!d->seat || !d->shm || !d->output || !d->keyboardManager || !d->copyManager) {
        fprintf(stderr, "the compositor lacks a seat, shared memory, an output, the virtual keyboard or the "
                        "screen copy (version 2) protocol\n");
        return false;
    }
    // The keyboard belongs to the bound seat and lives until the destructor.
    d->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(d->keyboardManager, d->seat);
    if (!d->uploadKeymap()) {
        fprintf(stderr, "cannot make the keyboard map\n");
        return false;
    }
    // All captures start together, each with its own buffer and damage.
    for (Private::Copy &copy : d->copies)
        d->capture(copy);
    // The first frame: the whole output.
    const int64_t deadline = monotonicNs() + 5000000000LL;
    while (d->frames == 0 && !d->broken && monotonicNs() < deadline)
        pumpUntil(std::min<int64_t>(deadline, monotonicNs() + 100000000LL));
    // True only when a frame arrived and nothing broke.
    return d->frames > 0 && !d->broken;
}

int ScreenProbe::width() const
{
    return d->width;
}

int ScreenProbe::height() const
{
    return d->height;
}

const std::vector<uint32_t> &ScreenProbe::image() const
{
    return d->image;
}

int64_t ScreenProbe::lastFrameNs() const
{
    return d->lastFrameNs;
}

long ScreenProbe::frameCount() const
{
    return d->frames;
}

int64_t ScreenProbe::tap(int code, std::initializer_list<int> modifiers)
{
    // Each modifier press is followed by the accumulated depressed mask, as a physical keyboard
    // would report; Ctrl then Shift sends modCtrl, then modCtrl|modShift.
    uint32_t mask = 0;
    for (int modifier : modifiers) {
        zwp_virtual_keyboard_v1_key(d->keyboard, d->timeMs(), uint32_t(modifier),
                                    WL_KEYBOARD_KEY_STATE_PRESSED);
        mask |= d->modifierMask(modifier);
        zwp_virtual_keyboard_v1_modifiers(d->keyboard, mask, 0, 0, 0);
    }
    // Modifiers are flushed before the stamp, so the time taken covers the main key press only.
    wl_display_flush(d->display);
    const int64_t sent = monotonicNs();
    zwp_virtual_keyboard_v1_key(d->keyboard, d->timeMs(), uint32_t(code), WL_KEYBOARD_KEY_STATE_PRESSED);
    // The press goes out alone before the release is queued.
    wl_display_flush(d->display);
    zwp_virtual_keyboard_v1_key(d->keyboard, d->timeMs(), uint32_t(code), WL_KEYBOARD_KEY_STATE_RELEASED);
    // Modifiers are released in reverse order, clearing their bits one by one.
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
        zwp_virtual_keyboard_v1_key(d->keyboard, d->timeMs(), uint32_t(*it), WL_KEYBOARD_KEY_STATE_RELEASED);
        mask &= ~d->modifierMask(*it);
        zwp_virtual_keyboard_v1_modifiers(d->keyboard, mask, 0, 0, 0);
    }
    wl_display_flush(d->display);
    return sent;
}

bool ScreenProbe::pumpUntil(int64_t deadlineNs)
{
    wl_display *display = d->display;
    while (!d->broken) {
        // libwayland refuses to prepare a read while events are queued, so those are dispatched
        // first.
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        const int64_t left = deadlineNs - monotonicNs();
        // A prepared read must be cancelled when it is not performed.
        if (left <= 0) {
            wl_display_cancel_read(display);
            break;
        }
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        // Milliseconds are rounded up, so 1500000 ns left polls 2 ms rather than 1.
        const int ready = poll(&fd, 1, int((left + 999999) / 1000000));
        if (ready > 0 && (fd.revents & POLLIN)) {
            if (wl_display_read_events(display) != 0)
                d->broken = true;
        } else {
            wl_display_cancel_read(display);
            // An interrupted poll counts as a timeout and the loop repeats.
            if (ready < 0 && errno != EINTR)
                d->broken = true;
        }
        // Events just read are dispatched here, which is where take() runs.
        if (wl_display_dispatch_pending(display) < 0)
            d->broken = true;
    }
    return !d->broken;
}

void ScreenProbe::startRecording()
{
    // Frames from an earlier recording are dropped.
    d->recorded.clear();
    d->recording = true;
}

std::vector<ScreenProbe::Frame> ScreenProbe::stopRecording()
{
    d->recording = false;
    // The frames are moved out; startRecording() clears whatever is left.
    return std::move(d->recorded);
}
