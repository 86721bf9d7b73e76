/* Waits until the system has seen a key go down and up again, as typed to
 * the active window: key_seen.exe VK (the virtual-key code, as a number).
 * The keyboard's state (GetAsyncKeyState) changes as the window's thread
 * reads the key from the X server and queues it, so a key seen up again is
 * in that thread's queue. Writes "ready" once it watches, then exits 0 once
 * the key has been seen down and then up, 1 when not within 30 seconds.
 * The key is to be held longer than the 10 ms between two looks, as a
 * person holds it. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: key_seen VK\n");
        return 2;
    }
    const int key = (int)strtol(argv[1], NULL, 0);
    printf("ready\n");
    fflush(stdout);
    int down = 0;
    for (int i = 0; i < 3000; i++) {
        const int now = (GetAsyncKeyState(key) & 0x8000) != 0;
        if (now) down = 1;
        if (down && !now) return 0;
        Sleep(10);
    }
    fprintf(stderr, "key_seen: key 0x%x was not seen %s\n", key, down ? "up again" : "down");
    return 1;
}
