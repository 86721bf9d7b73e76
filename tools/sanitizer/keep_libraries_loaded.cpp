// Linked into every program of the sanitizer build, and only there.
//
// The leak checker runs at exit and looks for pointers in the memory of the
// libraries loaded at that moment. A library unloaded before then (the GL
// driver, which the GL loader drops together with the display) takes its
// globals with it: blocks that only they pointed to look lost, and frames in
// the library have no name in the report. With unloading turned into a no-op
// every library stays mapped until exit, so reports show only real losses,
// by name. The libraries' own clean-up still runs, at exit.
extern "C" int dlclose(void*)
{
    return 0;
}
