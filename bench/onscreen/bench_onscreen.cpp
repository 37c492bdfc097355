// Frames on screen on Wayland, Tolvane beside fuzzel (a launcher that starts a new
// process per use), under a headless sway (tests/support/run-sway.sh): the time
// from a key to the first frame the compositor put on screen that shows its
// effect. Keys go through the benchmark's own virtual keyboard; frames are the
// compositor's screen copies with its commit times (see screenprobe.h).
//
// Both programs list the same 300 desktop entries. Each round summons each
// program with the key sway binds to it (Tolvane: the small command, installed
// as bin/tolvane, while the full program runs; fuzzel: a new fuzzel), types
// "f", then "ir" and "e", and closes it; the programs take turns in every round.
// Tolvane runs twice, once with the desktop's animations off (KDE's
// AnimationDurationFactor=0 in its kdeglobals).
//
// What a frame shows is read from its pixels: the rows a key changed form bands
// (runs of adjacent changed rows); the top band is the box's line of text, the
// bands below it the list.
// "List at 90 % of its final look": the list rows' colours have gone 90 % of
// the way from the frame before the key to the settled frame.
#include "benchcatalog.h"
#include "benchtable.h"
#include "screenprobe.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace {

using Frames = std::vector<ScreenProbe::Frame>;

struct Program
{
    QString label; // as in the rows
    int key = 0;   // with Ctrl+Alt, bound in sway
    int closeKeys = 0;
    bool tolvane = true;
    QString folder;
    std::vector<double> summon, box, listDrawn, list90, listSettled, box4, ownSummon, ownPaint,
        framesBeforeBox, framesBoxToList;
};

ScreenProbe *probe = nullptr;
std::vector<QString> pidFiles;

int64_t msToNs(int ms)
{
    return int64_t(ms) * 1000000;
}

double nsToMs(int64_t ns)
{
    return double(ns) / 1e6;
}

// Ends every program the benchmark started (the orderly way first).
void stopPrograms()
{
    for (const QString &file : pidFiles) {
        QFile pidFile(file);
        if (!pidFile.open(QIODevice::ReadOnly))
            continue;
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
        // A program that ended left its number behind: only a live Tolvane or
        // fuzzel under that number is ended.
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        const QByteArray comm = name.open(QIODevice::ReadOnly) ? name.readAll().trimmed() : QByteArray();
        if (pid <= 0 || (comm != "tolvane" && comm != "fuzzel") || ::kill(pid, SIGTERM) != 0)
            continue;
        const int64_t deadline = monotonicNs() + msToNs(20000);
        while (::kill(pid, 0) == 0 && monotonicNs() < deadline) {
            const timespec pause{0, 10000000};
            nanosleep(&pause, nullptr);
        }
        if (::kill(pid, 0) == 0)
            ::kill(pid, SIGKILL);
    }
}

[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "bench_onscreen: %s\n", what);
    stopPrograms();
    delete probe;
    exit(1);
}

void swaymsg(const QString &command)
{
    QProcess tool;
    tool.start(QStringLiteral("swaymsg"), {command});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        fail(qPrintable(QStringLiteral("swaymsg failed: ") + command));
}

// Handles frames until none came for `quietMs` (and at most `capMs`).
void settle(int quietMs = 300, int capMs = 5000)
{
    const int64_t start = monotonicNs();
    while (monotonicNs() - std::max(start, probe->lastFrameNs()) < msToNs(quietMs) &&
           monotonicNs() - start < msToNs(capMs)) {
        if (!probe->pumpUntil(monotonicNs() + msToNs(5)))
            fail("the compositor went away");
    }
}

// Settles, then, where a text cursor blinks, waits for its next blink, so that
// no blink falls into the next key's measure.
void settleBeforeKey()
{
    settle();
    const long frames = probe->frameCount();
    const int64_t deadline = monotonicNs() + msToNs(700);
    while (probe->frameCount() == frames && monotonicNs() < deadline)
        probe->pumpUntil(monotonicNs() + msToNs(5));
    if (probe->frameCount() != frames)
        probe->pumpUntil(monotonicNs() + msToNs(30));
}

// Handles events until the next frame (true) or `deadlineNs` (false). The
// screen is compared only when a frame came: the comparison costs time that
// the measured programs share.
bool nextFrame(int64_t deadlineNs)
{
    const long frames = probe->frameCount();
    while (probe->frameCount() == frames && monotonicNs() < deadlineNs) {
        if (!probe->pumpUntil(std::min(deadlineNs, monotonicNs() + msToNs(5))))
            fail("the compositor went away");
    }
    return probe->frameCount() != frames;
}

void waitForScreen(const std::vector<uint32_t> &look, bool equal, int capMs, const char *what)
{
    const int64_t deadline = monotonicNs() + msToNs(capMs);
    while ((probe->image() == look) != equal) {
        if (!nextFrame(deadline))
            fail(what);
    }
}

// One key and the frames it caused: from the screen before it to the frame
// after which nothing changed for `quietMs`.
struct Take
{
    int64_t t0 = 0;
    int width = 0;
    std::vector<uint32_t> before, after;
    Frames frames;
};

Take press(int code, std::initializer_list<int> modifiers, int quietMs, int capMs)
{
    Take take;
    take.width = probe->width();
    take.before = probe->image();
    probe->startRecording();
    take.t0 = probe->tap(code, modifiers);
    const int64_t cap = take.t0 + msToNs(capMs);
    bool changed = false;
    while (monotonicNs() < cap) {
        const int64_t quietEnd = changed ? probe->lastFrameNs() + msToNs(quietMs) : cap;
        if (nextFrame(std::min(cap, quietEnd)))
            changed = changed || probe->image() != take.before;
        else if (changed)
            break;
    }
    take.frames = probe->stopRecording();
    take.after = probe->image();
    // A frame committed before the key is part of the look before it.
    while (!take.frames.empty() && take.frames.front().ns <= take.t0) {
        for (const auto &change : take.frames.front().changes)
            take.before[change.first] = change.second;
        take.frames.erase(take.frames.begin());
    }
    return take;
}

// Rows [top, bottom) of the screen.
struct Rows
{
    int top = 0, bottom = 0;
    bool holds(uint32_t index, int width) const
    {
        const int y = int(index) / width;
        return y >= top && y < bottom;
    }
};

// The box (the top band of adjacent rows the key changed: its line of text) and
// the list (the bands below it).
std::pair<Rows, Rows> boxAndList(const Take &take)
{
    std::vector<Rows> bands;
    const int height = int(take.before.size()) / take.width;
    for (int y = 0; y < height; ++y) {
        const auto row = take.before.begin() + ptrdiff_t(y) * take.width;
        if (std::equal(row, row + take.width, take.after.begin() + ptrdiff_t(y) * take.width))
            continue;
        if (!bands.empty() && y == bands.back().bottom)
            bands.back().bottom = y + 1;
        else
            bands.push_back({y, y + 1});
    }
    if (bands.empty())
        return {};
    return {bands.front(), bands.size() > 1 ? Rows{bands[1].top, bands.back().bottom} : Rows{}};
}

// The first frame after the key that changed `rows`, in ms after the key; -1: none.
double firstChange(const Take &take, const Rows &rows)
{
    for (const ScreenProbe::Frame &frame : take.frames)
        for (const auto &change : frame.changes)
            if (rows.holds(change.first, take.width) && change.second != take.before[change.first])
                return nsToMs(frame.ns - take.t0);
    return -1;
}

int distance(uint32_t a, uint32_t b)
{
    int sum = 0;
    for (int shift : {0, 8, 16})
        sum += std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
    return sum;
}

// The first frame in which `rows` have gone `share` of the way from their look
// before the key to their settled look (1: reached it), in ms; -1: never.
double firstLook(const Take &take, const Rows &rows, double share)
{
    std::vector<uint32_t> now = take.before;
    int64_t total = 0;
    for (size_t i = size_t(rows.top) * size_t(take.width); i < size_t(rows.bottom) * size_t(take.width); ++i)
        total += distance(take.before[i], take.after[i]);
    if (total == 0)
        return -1;
    int64_t left = total;
    for (const ScreenProbe::Frame &frame : take.frames) {
        for (const auto &change : frame.changes) {
            if (!rows.holds(change.first, take.width))
                continue;
            left += distance(change.second, take.after[change.first]) -
                    distance(now[change.first], take.after[change.first]);
            now[change.first] = change.second;
        }
        if (double(left) <= (1.0 - share) * double(total) + 1e-9)
            return nsToMs(frame.ns - take.t0);
    }
    return -1;
}

int framesBefore(const Take &take, double ms)
{
    int count = 0;
    for (const ScreenProbe::Frame &frame : take.frames)
        count += nsToMs(frame.ns - take.t0) < ms;
    return count;
}

// The program's own stamp of its first paint after the key (Tolvane's paint log).
double ownPaint(const Program &program, int64_t t0)
{
    QFile log(program.folder + QStringLiteral("/paints.log"));
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const qint64 stamp = line.split(' ').first().toLongLong();
        if (!line.endsWith(" focus") && stamp > t0)
            return nsToMs(stamp - t0);
    }
    return -1;
}

// With TOLVANE_BENCH_FRAMES naming a folder: the screen before and after a key,
// the box's rows framed in blue, the list's in red.
void keepPictures(const Take &take, const QString &name)
{
    const QString folder = qEnvironmentVariable("TOLVANE_BENCH_FRAMES");
    if (folder.isEmpty())
        return;
    const auto [box, list] = boxAndList(take);
    const int height = int(take.before.size()) / take.width;
    for (const auto &[suffix, pixels] :
         {std::make_pair("before", &take.before), std::make_pair("after", &take.after)}) {
        QImage image(reinterpret_cast<const uchar *>(pixels->data()), take.width, height,
                     QImage::Format_RGB32);
        QImage copy = image.copy();
        QPainter painter(&copy);
        painter.setPen(Qt::blue);
        painter.drawRect(0, box.top, take.width - 1, box.bottom - box.top - 1);
        painter.setPen(Qt::red);
        painter.drawRect(1, list.top, take.width - 3, list.bottom - list.top - 1);
        painter.end();
        copy.save(folder + QStringLiteral("/%1-%2.png").arg(name, QLatin1String(suffix)));
    }
}

void add(std::vector<double> &samples, double value)
{
    if (value >= 0)
        samples.push_back(value);
}

constexpr std::initializer_list<int> CtrlAlt = {KEY_LEFTCTRL, KEY_LEFTALT};

// The figures of one round: the bound key, the first letter, the fourth.
void collect(Program &program, const Take &summon, const Take &first, const Take &fourth)
{
    add(program.summon, firstChange(summon, {0, probe->height()}));
    const auto [box, list] = boxAndList(first);
    const double boxMs = firstChange(first, box);
    const double listMs = firstChange(first, list);
    add(program.box, boxMs);
    add(program.listDrawn, listMs);
    add(program.list90, firstLook(first, list, 0.9));
    add(program.listSettled, firstLook(first, list, 1.0));
    add(program.box4, firstChange(fourth, boxAndList(fourth).first));
    if (boxMs >= 0)
        program.framesBeforeBox.push_back(framesBefore(first, boxMs));
    if (boxMs >= 0 && listMs >= boxMs)
        program.framesBoxToList.push_back(framesBefore(first, listMs) - framesBefore(first, boxMs));
    if (program.tolvane) {
        add(program.ownSummon, ownPaint(program, summon.t0));
        add(program.ownPaint, ownPaint(program, first.t0));
    }
}

// One round of a program: summon, the first letter, the fourth, close.
void measure(Program &program, const std::vector<uint32_t> &desktop, bool counted, int round)
{
    const QString tag = QStringLiteral("%1-%2").arg(program.key).arg(round);
    settle();
    const Take summon = press(program.key, CtrlAlt, 300, 10000);
    keepPictures(summon, tag + QStringLiteral("-summon"));
    settleBeforeKey();
    const Take first = press(KEY_F, {}, 300, 4000);
    keepPictures(first, tag + QStringLiteral("-f"));
    probe->tap(KEY_I);
    probe->pumpUntil(monotonicNs() + msToNs(120));
    probe->tap(KEY_R);
    settleBeforeKey();
    const Take fourth = press(KEY_E, {}, 300, 4000);
    keepPictures(fourth, tag + QStringLiteral("-e"));
    for (int i = 0; i < program.closeKeys; ++i) {
        probe->tap(KEY_ESC);
        probe->pumpUntil(monotonicNs() + msToNs(150));
    }
    waitForScreen(desktop, true, 10000, "the program did not close");
    if (counted)
        collect(program, summon, first, fourth);
}

QString sandbox(const QString &relative)
{
    return TestSandbox::path(relative);
}

// A script that sway runs: `command` in `folder` with the sandbox's environment,
// writing its process id to `pidFile` when one is given.
QString launcher(const QString &name, const QString &folder, const QString &command,
                 const QString &configHome, const QString &pidFile)
{
    const QString script = sandbox(QStringLiteral("launch-%1.sh").arg(name));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        fail("cannot write a launcher");
    QByteArray text = "#!/bin/sh\ncd '" + QFile::encodeName(folder) + "' || exit 1\n";
    for (const char *variable :
         {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
          "TOLVANE_REGISTRY_DIR", "TMPDIR", "WAYLAND_DISPLAY"})
        text += "export " + QByteArray(variable) + "='" + qgetenv(variable) + "'\n";
    text += "export XDG_CONFIG_HOME='" + QFile::encodeName(configHome) + "'\n";
    text += "export QT_QPA_PLATFORM=wayland DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent\n";
    text += "export TOLVANE_BENCH_FIRST_PAINT='" + QFile::encodeName(folder) + "/paints.log'\n";
    if (!pidFile.isEmpty()) {
        text += "echo $$ > '" + QFile::encodeName(pidFile) + "'\n";
        pidFiles.push_back(pidFile);
    }
    text += "exec " + QFile::encodeName(command) + "\n";
    file.write(text);
    file.close();
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// A copy of the built program and its small command in a folder of its own.
void copyProgram(const QString &folder)
{
    QDir().mkpath(folder);
    for (const char *name : {"tolvane", "tolvane-summon", "config.ini", "main.ico"}) {
        const QString target = folder + QLatin1Char('/') + QLatin1String(name);
        if (!QFile::copy(TestSandbox::buildBinDir() + QLatin1Char('/') + QLatin1String(name), target))
            fail("cannot copy the built program");
    }
    QFile::setPermissions(folder + QStringLiteral("/config.ini"), QFile::ReadOwner | QFile::WriteOwner);
}

// The 300 desktop entries both programs list, and the system's icons and file
// types beside them.
void writeEntries()
{
    const QString dataDir = qEnvironmentVariable("XDG_DATA_DIRS").section(QLatin1Char(':'), 0, 0);
    BenchCatalog::writeDesktopEntries(dataDir + QStringLiteral("/applications"), 300);
    for (const char *shared : {"icons", "mime", "pixmaps"})
        QFile::link(QStringLiteral("/usr/share/") + QLatin1String(shared),
                    dataDir + QLatin1Char('/') + QLatin1String(shared));
}

// Tolvane's full program, started by sway; it shows its window once, which
// Escape (on the empty box) hides.
Program startTolvane(const QString &label, const QString &name, int key, const QString &configHome,
                     const std::vector<uint32_t> &desktop)
{
    Program program;
    program.label = label;
    program.key = key;
    program.closeKeys = 2; // clears the box, then hides the window
    program.folder = sandbox(name);
    copyProgram(program.folder);
    QDir().mkpath(configHome);
    swaymsg(QStringLiteral("exec ") + launcher(name, program.folder, QStringLiteral("./tolvane"), configHome,
                                               sandbox(name + QStringLiteral(".pid"))));
    waitForScreen(desktop, false, 30000, "Tolvane's window did not show");
    settle(1000, 30000);
    probe->tap(KEY_ESC);
    waitForScreen(desktop, true, 10000, "Tolvane's window did not hide");
    swaymsg(QStringLiteral("bindsym Ctrl+Alt+%1 exec %2")
                .arg(QLatin1String(key == KEY_Q ? "q" : "w"),
                     launcher(name + QStringLiteral("-summon"), program.folder,
                              QStringLiteral("./tolvane-summon"), configHome, QString())));
    return program;
}

Program bindFuzzel()
{
    Program program;
    program.label = QStringLiteral("fuzzel");
    program.key = KEY_F;
    program.closeKeys = 1; // fuzzel ends
    program.tolvane = false;
    program.folder = sandbox(QStringLiteral("fuzzel"));
    QDir().mkpath(program.folder);
    swaymsg(QStringLiteral("bindsym Ctrl+Alt+f exec ") +
            launcher(QStringLiteral("fuzzel"), program.folder, QStringLiteral("fuzzel"),
                     qEnvironmentVariable("XDG_CONFIG_HOME"), sandbox(QStringLiteral("fuzzel.pid"))));
    return program;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

void printRows(std::vector<Program> &programs);

int runBenchmark()
{
    probe = new ScreenProbe;
    if (!probe->open(qgetenv("WAYLAND_DISPLAY").constData()))
        fail("no screen to follow");
    settle();
    const std::vector<uint32_t> desktop = probe->image();
    writeEntries();
    std::vector<Program> programs;
    programs.push_back(startTolvane(QStringLiteral("Tolvane"), QStringLiteral("tolvane"), KEY_Q,
                                    qEnvironmentVariable("XDG_CONFIG_HOME"), desktop));
    const QString stillConfig = sandbox(QStringLiteral("config-still"));
    QDir().mkpath(stillConfig);
    QFile kdeglobals(stillConfig + QStringLiteral("/kdeglobals"));
    if (!kdeglobals.open(QIODevice::WriteOnly) || kdeglobals.write("[KDE]\nAnimationDurationFactor=0\n") < 0)
        fail("cannot write kdeglobals");
    kdeglobals.close();
    programs.push_back(startTolvane(QStringLiteral("Tolvane, no animations"), QStringLiteral("tolvane-still"),
                                    KEY_W, stillConfig, desktop));
    programs.push_back(bindFuzzel());

    // One uncounted round: the libraries come into the page cache.
    const int rounds = BenchTable::runs(20);
    double loadLow = 1e9, loadHigh = 0;
    for (int round = 0; round <= rounds; ++round) {
        for (size_t i = 0; i < programs.size(); ++i)
            measure(programs[(i + size_t(round)) % programs.size()], desktop, round > 0, round);
        loadLow = std::min(loadLow, loadAverage());
        loadHigh = std::max(loadHigh, loadAverage());
    }
    fprintf(stderr, "load average (1 min) during the run: %.2f to %.2f\n", loadLow, loadHigh);
    stopPrograms();
    printRows(programs);
    delete probe;
    return 0;
}

QString figure(const QString &what, const Program &program)
{
    return QStringLiteral("on screen, %1, %2").arg(what, program.label);
}

// Tolvane's figures, the targets set against fuzzel's medians: the summon in
// half of fuzzel's time, the letter to the list drawn within 1.5 times fuzzel's
// + 8 ms, the 4th letter to the box within 1.5 times fuzzel's + 4 ms. Beside
// them the program's own paint stamps of its main window.
void printTolvaneRows(const Program &tolvane, const Program &fuzzel)
{
    const QString ms = QStringLiteral("ms");
    const auto compared = [&](const char *what, const std::vector<double> &samples, double limit) {
        BenchTable::comparedRow(figure(QLatin1String(what), tolvane), samples, ms,
                                QStringLiteral("<= %1 ms").arg(limit, 0, 'f', 1),
                                BenchTable::median(samples) <= limit);
    };
    const auto plain = [&](const QString &figureText, const std::vector<double> &samples) {
        BenchTable::row(figureText, samples, ms, 0);
    };
    const auto fuzzels = [&](std::vector<double> Program::*samples) {
        return BenchTable::median(fuzzel.*samples);
    };
    compared("bound key to window", tolvane.summon, fuzzels(&Program::summon) / 2);
    plain(QStringLiteral("Wayland, bound key to paint stamp, Tolvane"), tolvane.ownSummon);
    plain(figure(QStringLiteral("first letter to box"), tolvane), tolvane.box);
    plain(QStringLiteral("Wayland, first letter to paint stamp, Tolvane"), tolvane.ownPaint);
    compared("first letter to list drawn", tolvane.listDrawn, 1.5 * fuzzels(&Program::listDrawn) + 8);
    plain(figure(QStringLiteral("first letter to list at 90 %"), tolvane), tolvane.list90);
    plain(figure(QStringLiteral("first letter to list settled"), tolvane), tolvane.listSettled);
    compared("4th letter to box", tolvane.box4, 1.5 * fuzzels(&Program::box4) + 4);
}

// The figures of Tolvane with animations off (the list settled within 50 ms)
// and of fuzzel.
void printOtherRows(const Program &program, double settledLimit)
{
    const QString ms = QStringLiteral("ms");
    BenchTable::row(figure(QStringLiteral("bound key to window"), program), program.summon, ms, 0);
    BenchTable::row(figure(QStringLiteral("first letter to box"), program), program.box, ms, 0);
    BenchTable::row(figure(QStringLiteral("first letter to list drawn"), program), program.listDrawn, ms, 0);
    BenchTable::row(figure(QStringLiteral("first letter to list at 90 %"), program), program.list90, ms, 0);
    BenchTable::row(figure(QStringLiteral("first letter to list settled"), program), program.listSettled, ms,
                    settledLimit);
    BenchTable::row(figure(QStringLiteral("4th letter to box"), program), program.box4, ms, 0);
}

void printRatios(const Program &tolvane, const Program &fuzzel)
{
    const std::pair<const char *, std::vector<double> Program::*> ratios[] = {
        {"bound key to window", &Program::summon},
        {"first letter to box", &Program::box},
        {"first letter to list drawn", &Program::listDrawn},
        {"first letter to list at 90 %", &Program::list90},
        {"4th letter to box", &Program::box4}};
    for (const auto &[what, samples] : ratios) {
        const double ratio =
            BenchTable::median(tolvane.*samples) / std::max(1e-6, BenchTable::median(fuzzel.*samples));
        BenchTable::row(QStringLiteral("on screen, Tolvane / fuzzel, %1").arg(QLatin1String(what)), {ratio},
                        QStringLiteral("x"), 0);
    }
}

void printRows(std::vector<Program> &programs)
{
    const Program &tolvane = programs[0], &still = programs[1], &fuzzel = programs[2];
    printTolvaneRows(tolvane, fuzzel);
    printOtherRows(still, 50);
    printOtherRows(fuzzel, 0);
    printRatios(tolvane, fuzzel);
    for (const Program &program : programs)
        fprintf(stderr,
                "%s: frames on screen between the first letter and the box: median %.0f; from the box to the "
                "list drawn: median %.0f\n",
                qPrintable(program.label), BenchTable::median(program.framesBeforeBox),
                BenchTable::median(program.framesBoxToList));
}

} // namespace

int main(int argc, char **argv)
{
    return TestSandbox::run(argc, argv, [](int c, char **v) {
        QCoreApplication app(c, v);
        BenchTable::quietMessages();
        return runBenchmark();
    });
}
