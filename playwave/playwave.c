/* playwave: plays a sound file for the host, returning at once. The host
 * loads this library by absolute path and calls playwav with the file's
 * host path. No sound device, or a file that cannot be played, is silent:
 * the start-up sound is a nicety, never a reason to wait or complain. */
#include <stddef.h>

#ifdef TROVIX_HAVE_CANBERRA
#include <canberra.h>
#ifdef TROVIX_HAVE_ALSA
#include <alsa/asoundlib.h>

/* ALSA writes to standard error when there is no sound card; a machine
 * without sound is no error of ours. */
static void quiet(const char* file, int line, const char* function, int err, const char* fmt,
                  ...) {
    (void)file, (void)line, (void)function, (void)err, (void)fmt;
}
#endif

/* One context for the process: a sound plays on after playwav returns and
 * needs its context alive until it ends. */
static ca_context* context;

__attribute__((visibility("default"))) void playwav(const char* file) {
    if (file == NULL || *file == '\0') return;
    if (context == NULL) {
#ifdef TROVIX_HAVE_ALSA
        snd_lib_error_set_handler(quiet);
#endif
        if (ca_context_create(&context) != CA_SUCCESS) {
            context = NULL;
            return;
        }
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Trovix", NULL);
    }
    ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, file, CA_PROP_EVENT_ID, "trovix-start",
                    NULL);
}
#else
__attribute__((visibility("default"))) void playwav(const char* file) { (void)file; }
#endif
