/* Tells the running program's window that it now sits on a monitor of
 * another resolution, as Windows does when the window moves there or the
 * monitor's scale changes: send_dpi_changed.exe DPI [WIDTH HEIGHT].
 * WM_DPICHANGED carries the suggested rectangle by pointer, so the RECT is
 * written into the program's own memory first. The suggested rectangle keeps
 * the window's top-left corner and frame, around a client area of WIDTH x
 * HEIGHT (by default the present one scaled from 96 to DPI). Prints
 * "suggested L T R B" and, once the program has handled the message,
 * "window L T R B"; exits 0 when the message was handled. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: send_dpi_changed DPI [WIDTH HEIGHT]\n");
        return 2;
    }
    const int dpi = atoi(argv[1]);
    HWND window = FindWindowA("GLWindowClass", "Tarnwick");
    if (!window) {
        fprintf(stderr, "send_dpi_changed: no window \"Tarnwick\"\n");
        return 1;
    }
    RECT outer, client;
    if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client)) {
        fprintf(stderr, "send_dpi_changed: the window's rectangles could not be read\n");
        return 1;
    }
    const int width = argc == 4 ? atoi(argv[2]) : MulDiv(client.right, dpi, 96);
    const int height = argc == 4 ? atoi(argv[3]) : MulDiv(client.bottom, dpi, 96);
    RECT suggested = outer;
    suggested.right = outer.left + (outer.right - outer.left - client.right) + width;
    suggested.bottom = outer.top + (outer.bottom - outer.top - client.bottom) + height;

    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) {
        fprintf(stderr, "send_dpi_changed: the program's process could not be opened (%lu)\n", GetLastError());
        return 1;
    }
    void* remote = VirtualAllocEx(process, NULL, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    SIZE_T written = 0;
    if (!remote || !WriteProcessMemory(process, remote, &suggested, sizeof suggested, &written) ||
        written != sizeof suggested) {
        fprintf(stderr, "send_dpi_changed: the rectangle could not be placed in the program (%lu)\n", GetLastError());
        CloseHandle(process);
        return 1;
    }
    printf("suggested %ld %ld %ld %ld\n", suggested.left, suggested.top, suggested.right, suggested.bottom);
    DWORD_PTR result = 0;
    const LRESULT sent = SendMessageTimeoutA(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                                             (LPARAM)remote, SMTO_NORMAL, 20000, &result);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    if (!sent) {
        fprintf(stderr, "send_dpi_changed: the message was not handled (%lu)\n", GetLastError());
        return 1;
    }
    RECT now;
    GetWindowRect(window, &now);
    printf("window %ld %ld %ld %ld\n", now.left, now.top, now.right, now.bottom);
    return 0;
}
