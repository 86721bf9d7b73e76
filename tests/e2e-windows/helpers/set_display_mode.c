/* Changes the display mode the Windows way, as a user's display settings do:
 * set_display_mode.exe WIDTH HEIGHT. The system then tells every top-level
 * window (WM_DISPLAYCHANGE). Exits 0 once the mode is set. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: set_display_mode WIDTH HEIGHT\n");
        return 2;
    }
    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = (DWORD)atoi(argv[1]);
    mode.dmPelsHeight = (DWORD)atoi(argv[2]);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsA(&mode, 0);
    if (result != DISP_CHANGE_SUCCESSFUL) {
        fprintf(stderr, "set_display_mode: the mode %sx%s was refused (%ld)\n", argv[1], argv[2], (long)result);
        return 1;
    }
    return 0;
}
