# The sanitizer runtimes' options for a run of the sanitizer build's tests;
# sourced by tools/test.sh and tools/e2e-stress.sh.
# Any finding ends the process with a report and a failure status, and so
# fails its test. Leak reports leave out only the libraries named in the
# suppression file, each with its reason there.
# intercept_tls_get_addr=0: this runtime misreads glibc 2.36's table of
# dynamic TLS blocks, and LeakSanitizer's thread walk then crashes on a
# bogus block ("Tracer caught signal 11") at exit of a process that loaded
# the GL driver, depending on where its memory happens to lie. Blocks of
# dynamic TLS are then not scanned; the driver's are suppressed anyway.
sanitizer_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$sanitizer_folder/lsan.supp:print_suppressions=0"
unset sanitizer_folder
