// Watches a window on the X server from outside its process and reports when its pixels first
// show given colours: the start-up of a program to its first themed frame, to a later screen.
//
//   merovane-bench-xpoll [--timeout-ms N] --stage NAME=POINTS [--stage ...] -- PROGRAM [ARGS...]
//   merovane-bench-xpoll [--timeout-ms N] --window ID --stage NAME=POINTS [...]
//
// POINTS is one or more points joined with '+': "X,Y:RRGGBB", in the window's coordinates; a
// negative X or Y counts from the right or bottom edge. A stage is reached when every point shows
// its colour (each channel within 2). Stages are reached in order; their times count from the
// launch (or from the call, with --window). It prints one line:
//   window=ID pid=PID NAME=MS ...
// and leaves the program running. A plain xcb client, so the poller itself stays small: it polls
// single pixels every millisecond, which costs the X server little.

#include <xcb/xcb.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Point {
    int x = 0;
    int y = 0;
    unsigned rgb = 0;
};

struct Stage {
    std::string name;
    std::vector<Point> points;
    double ms = -1;
};

[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr, "merovane-bench-xpoll: %s\n"
                         "usage: merovane-bench-xpoll [--timeout-ms N] [--window ID] --stage NAME=X,Y:RRGGBB[+...] [-- PROGRAM ARGS...]\n",
                 why);
    std::exit(2);
}

Stage parseStage(const std::string &text)
{
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        usage("a stage is NAME=POINTS");
    Stage stage{text.substr(0, eq), {}, -1};
    std::string rest = text.substr(eq + 1);
    while (!rest.empty()) {
        const auto plus = rest.find('+');
        const std::string one = rest.substr(0, plus);
        rest = plus == std::string::npos ? std::string() : rest.substr(plus + 1);
        Point p;
        char hex[7] = {};
        if (std::sscanf(one.c_str(), "%d,%d:%6[0-9a-fA-F]", &p.x, &p.y, hex) != 3 || std::strlen(hex) != 6)
            usage("a point is X,Y:RRGGBB");
        p.rgb = static_cast<unsigned>(std::strtoul(hex, nullptr, 16));
        stage.points.push_back(p);
    }
    if (stage.points.empty())
        usage("a stage needs a point");
    return stage;
}

struct Geometry {
    int width = 0;
    int height = 0;
};

bool viewable(xcb_connection_t *c, xcb_window_t w, Geometry &geometry)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE
        || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
        return false;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
    if (!g || g->width < 100 || g->height < 100)
        return false;
    geometry = {g->width, g->height};
    return true;
}

// The colour at one pixel, or -1 when it cannot be read (not mapped yet, gone).
long pixel(xcb_connection_t *c, xcb_window_t w, int x, int y)
{
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, x, y, 1, 1, ~0u), nullptr),
        &std::free);
    if (!image || xcb_get_image_data_length(image.get()) < 3)
        return -1;
    const uint8_t *d = xcb_get_image_data(image.get());
    // 24- and 32-bit TrueColor visuals on a little-endian server: B, G, R(, A).
    return (long(d[2]) << 16) | (long(d[1]) << 8) | long(d[0]);
}

bool close(unsigned a, unsigned b)
{
    for (int shift : {0, 8, 16}) {
        const int x = int((a >> shift) & 0xff);
        const int y = int((b >> shift) & 0xff);
        if (std::abs(x - y) > 2)
            return false;
    }
    return true;
}

bool reached(xcb_connection_t *c, xcb_window_t w, const Geometry &g, const Stage &stage)
{
    for (const Point &p : stage.points) {
        const int x = p.x < 0 ? g.width + p.x : p.x;
        const int y = p.y < 0 ? g.height + p.y : p.y;
        const long got = pixel(c, w, x, y);
        if (got < 0 || !close(unsigned(got), p.rgb))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<Stage> stages;
    int timeoutMs = 30000;
    xcb_window_t given = 0;
    char **program = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            program = argv + i + 1;
            break;
        }
        if (i + 1 >= argc)
            usage("an option lacks its value");
        if (a == "--stage")
            stages.push_back(parseStage(argv[++i]));
        else if (a == "--timeout-ms")
            timeoutMs = std::atoi(argv[++i]);
        else if (a == "--window")
            given = xcb_window_t(std::strtoul(argv[++i], nullptr, 0));
        else
            usage("unknown option");
    }
    if (stages.empty() || (!program && !given) || (program && !*program))
        usage("nothing to watch");

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        usage("cannot open the display");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    auto children = [&] {
        std::set<xcb_window_t> result;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
        if (tree) {
            const xcb_window_t *w = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                result.insert(w[i]);
        }
        return result;
    };
    const std::set<xcb_window_t> before = children();

    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    // The program writes to our standard error: our standard output is the one line, and a
    // reader waiting for its end must not wait for the program.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    if (program && posix_spawnp(&pid, program[0], &actions, nullptr, program, environ) != 0)
        usage("cannot start the program");
    posix_spawn_file_actions_destroy(&actions);
    const auto elapsedMs = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };

    xcb_window_t window = given;
    Geometry geometry;
    size_t next = 0;
    while (next < stages.size()) {
        if (elapsedMs() > timeoutMs)
            break;
        if (pid) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "merovane-bench-xpoll: the program ended early\n");
                return 1;
            }
        }
        if (!window) {
            for (xcb_window_t w : children())
                if (!before.count(w) && viewable(c, w, geometry)) {
                    window = w;
                    break;
                }
        } else if (!viewable(c, window, geometry)) {
            geometry = {};
        }
        if (window && geometry.width > 0) {
            // Several stages may be reached by one frame.
            while (next < stages.size() && reached(c, window, geometry, stages[next]))
                stages[next++].ms = elapsedMs();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::printf("window=%u pid=%d", unsigned(window), int(pid));
    for (const Stage &s : stages)
        std::printf(" %s=%.1f", s.name.c_str(), s.ms);
    std::printf("\n");
    std::fflush(stdout);
    xcb_disconnect(c);
    return next == stages.size() ? 0 : 1;
}
