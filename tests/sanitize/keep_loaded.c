/* Preloaded into the sanitized test runs only: libraries opened at run time
 * (the GL driver SDL loads) stay mapped until the process ends, so that the
 * leak report at exit can still name them and the suppressions match. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
