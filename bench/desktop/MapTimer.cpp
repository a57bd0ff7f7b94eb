// SPDX-License-Identifier: GPL-2.0-or-later
// tavro-map-timer COMMAND [ARGS...]: starts COMMAND and prints, on one line, its process id and
// the milliseconds from just before its exec to the first top-level window mapped on the display
// ($DISPLAY, which should be a display of its own). The command is left running. Exit 1 when no
// window is mapped within 20 s or the command ended first.
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <cerrno>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavro-map-timer COMMAND [ARGS...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "tavro-map-timer: no display\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
        std::fprintf(stderr, "tavro-map-timer: cannot watch the root window (%d)\n", e->error_code);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    while (Clock::now() - start < std::chrono::seconds(20)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const bool mapped =
                (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
            free(event);
            if (!mapped) continue;
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::printf("%d %.1f\n", int(pid), ms);
            return 0;
        }
        if (xcb_connection_has_error(c)) break;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "tavro-map-timer: %s ended before it showed a window\n", argv[1]);
            return 1;
        }
        if (poll(&p, 1, 50) < 0 && errno != EINTR) break;
    }
    std::fprintf(stderr, "tavro-map-timer: no window was mapped\n");
    return 1;
}
