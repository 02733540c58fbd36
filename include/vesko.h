/* libvesko: the vesko-gpu film look in process.
 *
 * A renderer is made from an init message (the JSON text vesko-gpu takes as its
 * argument) and turns frames of the message's size and pixel format into filtered
 * frames: RGBA8 (4 bytes a pixel), or with "pixel-format": "rgba64le" 16 bits a
 * channel, little-endian (8 bytes a pixel). Rows run from the top, with no padding.
 * A renderer may be used from any one thread at a time; several may live in one
 * process. No function prints or exits: failures come back as error texts.
 *
 * Errors: every function that takes `char** error` sets *error to NULL on success.
 * On failure, when `error` is not NULL, it sets *error to a one-line message of its
 * own (free it with vesko_free_string); `error` may be NULL when the message is not
 * wanted. After a GPU error (a lost device, a failed readback: any failure of
 * vesko_render, and "GPU" failures of the update functions) the renderer is not used
 * again: destroy it and make a new one with vesko_create, or pass frames through. */
#ifndef VESKO_H
#define VESKO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vesko_renderer vesko_renderer;

/* Makes a renderer from an init message (`length` bytes of UTF-8 JSON, not
 * necessarily NUL-terminated). "width", "height" and "params" are required ("params":
 * {} for the defaults); "lut", "lut-size", "first-frame" and "pixel-format" ("rgba",
 * the default, or "rgba64le") are optional. On failure returns NULL with *error set
 * to the message vesko-gpu would print. */
vesko_renderer* vesko_create(const char* init_json, size_t length, char** error);

/* Filters one frame of vesko_frame_bytes bytes (width x height x 4, or x 8 for
 * "rgba64le") from `input` into `output` (which may be the same buffer; neither may
 * be NULL). `frame` is the frame counter that drives grain and shake: vesko-gpu gives
 * its n-th frame (from 0) the counter first-frame + n. Returns 0, or -1 with *error
 * set; a failure comes from the GPU. */
int vesko_render(vesko_renderer* renderer, const uint8_t* input, uint8_t* output,
                 uint32_t frame, char** error);

/* Gives a renderer the settings and LUT of another init message for the same frame
 * size and pixel format. The GPU device and every compiled program the new settings
 * still use are kept, so changing values alone (a slider moving) is far cheaper than a
 * new renderer. Returns 0, or -1 with *error set ("the frame size must stay WxH, ..."
 * when the size differs, "the pixel format must stay rgba64le, not rgba" when the
 * format does; an absent "pixel-format" is "rgba"); after a failure the renderer keeps
 * its old settings, unless the error came from the GPU. */
int vesko_update(vesko_renderer* renderer, const char* init_json, size_t length, char** error);

/* The same for the settings alone: `params_json` is the JSON object an init message
 * holds as "params" (required: "{}" for the defaults); the frame size, the LUT and
 * first-frame stay. A LUT is not read again, so a value that changes on every frame
 * (a keyframed slider) costs next to nothing. Returns 0, or -1 with *error set
 * ("Failed to parse settings JSON: ..."), as vesko_update. */
int vesko_update_params(vesko_renderer* renderer, const char* params_json, size_t length, char** error);

/* The frame size the renderer was made for, and the bytes of one frame in its pixel
 * format (0 for a NULL renderer). */
uint32_t vesko_width(const vesko_renderer* renderer);
uint32_t vesko_height(const vesko_renderer* renderer);
size_t vesko_frame_bytes(const vesko_renderer* renderer);

void vesko_destroy(vesko_renderer* renderer);

/* The settings table as JSON (as `vesko-gpu --settings` prints it); owned by the
 * library, valid until the library is unloaded. */
const char* vesko_settings_json(void);

/* The library's version, e.g. "0.1.0". */
const char* vesko_version(void);

void vesko_free_string(char* text);

#ifdef __cplusplus
}
#endif

#endif /* VESKO_H */
