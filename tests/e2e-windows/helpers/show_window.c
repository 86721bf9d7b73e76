/* Shows the program's window ("Tarnwick") the way the shell does, from
 * another process: show_window.exe minimized   (SW_SHOWMINIMIZED: minimised
 * and still the active window, so that the keys typed come to it as
 * WM_SYSKEYDOWN / WM_SYSKEYUP while it draws nothing), or
 * show_window.exe restore (SW_RESTORE, as a click on its taskbar button).
 * Exits 0 once the call is made, 1 when there is no such window. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 2 || (strcmp(argv[1], "minimized") != 0 && strcmp(argv[1], "restore") != 0)) {
        fprintf(stderr, "usage: show_window minimized|restore\n");
        return 2;
    }
    HWND window = FindWindowA("GLWindowClass", "Tarnwick");
    if (window == NULL) {
        fprintf(stderr, "show_window: no window titled Tarnwick\n");
        return 1;
    }
    ShowWindow(window, strcmp(argv[1], "restore") == 0 ? SW_RESTORE : SW_SHOWMINIMIZED);
    return 0;
}
