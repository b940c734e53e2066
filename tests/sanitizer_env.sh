# tests/sanitizer_env.sh: sourced from the top folder by the sanitizer stage and the fuzz runs.
# Any report ends its program with a failure; leaks count too, except those inside the system
# libraries that tests/lsan.supp names.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
# Thread-local storage is not a root of the leak search: scanning the dynamic loader's TLS
# blocks crashed LeakSanitizer's own scan about once in 270 GL programs (a near-null range).
# The project keeps no heap pointer only in thread-local storage, so nothing is hidden; the
# loader's own blocks then look leaked and are suppressed with the system libraries.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Mesa's llvmpipe starts a thread per core and its shader cache one more; the leak check at
# exit once crashed stopping one being torn down, so drawing runs on the program's own thread.
export LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
export SDL_AUDIODRIVER=dummy
