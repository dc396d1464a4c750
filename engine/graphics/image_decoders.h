// Decoders of encoded images held in memory: PNG (libpng), the engine's QOI
// variant and its bzip2 form, JPEG (libjpeg), GIF (giflib) and the DDS header
// check with its data copy. Pixels come out as width x height R, G, B, A bytes,
// rows top to bottom without padding, in a block the caller frees with
// Image_FreePixels. Decoders never read outside the encoded data nor write
// outside the pixel block; a failed decode answers null.
#pragma once

#include <cstdint>

void Image_FreePixels(uint8_t* pixels);

// Halves an image box-wise (16.16 steps, four-sample truncated average). The
// destination may be the source block itself.
void Image_HalveBox(int32_t dstWidth, int32_t dstHeight, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                    const uint8_t* src);
// Halves in place once per factor of two of the texture scale while both sides
// are at least 2.
void Image_ApplyTextureScale(uint8_t* pixels, int32_t* width, int32_t* height);

bool Image_GetPNGSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);
// Null with -1 and -1 on failure; with applyScale the texture scale halves it.
uint8_t* Image_DecodePNG(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, bool applyScale);

// Sizes are written only on success.
bool QOI_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);
uint8_t* QOI_Decode(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);

bool GIF_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);
// The first frame; with bleed, transparent pixels take their opaque neighbours'
// average colour.
uint8_t* ReadGIF(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, bool bleed);

bool JPEG_GetSize(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);
uint8_t* JPEG_Decode(const uint8_t* data, int32_t size, int32_t* width, int32_t* height);

// The 128-byte header ("DDS " and 124 bytes; 148 with the DX10 extension).
// format keeps its preset for a DX10 header naming another DXGI format.
bool DDS_ReadHeader(const uint8_t* data, int32_t size, int32_t* width, int32_t* height, int32_t* mipCount,
                    uint32_t* format, uint32_t* extra0, uint32_t* extra1);
// A new block with the bytes after the header, its size in *outSize.
uint8_t* DDS_CopyData(const uint8_t* data, int32_t size, int32_t* outSize);

// Gives the GPU textures these decoders for GIF, PNG, QOI, JPEG and DDS images.
void ImageDecoders_Install();

// ---- Decoding on job-manager workers ----
// Runs on the worker with the decoded block (owned by the callee) and its
// size, or null, -1 and -1; `flag` is the job's flag for the QOI variant and
// JPEG, false for PNG and GIF. The callback does its own locking.
using ImageDecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, void* user, bool flag);
// Each queues one job (with the task token, -1 for none) that decodes with the
// synchronous decoder and calls back. False without queuing for missing data,
// size or callback, or when no worker takes the job. The data must stay valid
// until the callback has run. PNG applies the texture scale when the flag is
// set; GIF always bleeds and ignores its flag.
bool Image_DecodePNGAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user, int32_t token,
                          bool applyScale);
bool QOI_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user, int32_t token,
                     bool flag);
bool GIF_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user, int32_t token,
                     bool flag);
bool JPEG_DecodeAsync(const uint8_t* data, int32_t size, ImageDecodeCallback callback, void* user, int32_t token,
                      bool flag);
