/* nanosvg compiled as SDL2_image 2.6.3 compiles it in IMG_svg.c (the same C library functions, through
   SDL's), with the game's entry points (svg_rows.h). The block of definitions below is SDL2_image's
   (zlib licence, Copyright (C) 1997-2023 Sam Lantinga), unchanged. */
#include "SDL.h"

#include "svg_rows.h"

#if !SDL_VERSION_ATLEAST(2, 0, 16)
/* SDL_roundf() is available starting with 2.0.16 */
static float SDLCALL SDL_roundf(float x)
{
    return (x >= 0.0f) ? SDL_floorf(x + 0.5f) : SDL_ceilf(x - 0.5f);
}
#endif /* SDL 2.0.16 */

/* Replace C runtime functions with SDL C runtime functions for building on Windows */
#define free    SDL_free
#define malloc  SDL_malloc
#undef memcpy
#define memcpy  SDL_memcpy
#undef memset
#define memset  SDL_memset
#define qsort   SDL_qsort
#define realloc SDL_realloc
#define sscanf  SDL_sscanf
#undef strchr
#define strchr  SDL_strchr
#undef strcmp
#define strcmp  SDL_strcmp
#undef strncmp
#define strncmp SDL_strncmp
#undef strncpy
#define strncpy SDL_strlcpy
#define strlen  SDL_strlen
#define strstr  SDL_strstr
#define strtol  SDL_strtol
#define strtoll SDL_strtoll

#define acosf   SDL_acosf
#define atan2f  SDL_atan2f
#define cosf    SDL_cosf
#define ceilf   SDL_ceilf
#define fabs    SDL_fabs
#define fabsf   SDL_fabsf
#define floorf  SDL_floorf
#define fmodf   SDL_fmodf
#define pow     SDL_pow
#define sinf    SDL_sinf
#define sqrt    SDL_sqrt
#define sqrtf   SDL_sqrtf
#define tanf    SDL_tanf
#define roundf  SDL_roundf
#ifndef FLT_MAX
#define FLT_MAX     3.402823466e+38F
#endif
#undef HAVE_STDIO_H

#define NSVG_EXPORT static
#define NANOSVG_IMPLEMENTATION
#include "nanosvg.h"
#define NANOSVGRAST_IMPLEMENTATION
#include "nanosvgrast.h"

struct SvgRowsImage {
    NSVGimage* image;
};

struct SvgRowsRasterizer {
    NSVGrasterizer* r;
};

SvgRowsImage* SvgRowsParse(const char* bytes, size_t size)
{
    /* nsvgParse writes into the text it parses, which must end in a zero, as SDL_LoadFile_RW gives it. */
    char* text = (char*)SDL_malloc(size + 1);
    NSVGimage* image;
    SvgRowsImage* out;
    if (!text) {
        return NULL;
    }
    SDL_memcpy(text, bytes, size);
    text[size] = '\0';
    image = nsvgParse(text, "px", 96.0f);
    SDL_free(text);
    if (!image || !(image->width > 0.0f) || !(image->height > 0.0f)) {
        if (image) {
            nsvgDelete(image);
        }
        return NULL;
    }
    out = (SvgRowsImage*)SDL_malloc(sizeof(SvgRowsImage));
    if (!out) {
        nsvgDelete(image);
        return NULL;
    }
    out->image = image;
    return out;
}

void SvgRowsDelete(SvgRowsImage* image)
{
    if (image) {
        nsvgDelete(image->image);
        SDL_free(image);
    }
}

float SvgRowsWidth(const SvgRowsImage* image)
{
    return image->image->width;
}

float SvgRowsHeight(const SvgRowsImage* image)
{
    return image->image->height;
}

SvgRowsRasterizer* SvgRowsCreateRasterizer(void)
{
    SvgRowsRasterizer* out = (SvgRowsRasterizer*)SDL_malloc(sizeof(SvgRowsRasterizer));
    if (!out) {
        return NULL;
    }
    out->r = nsvgCreateRasterizer();
    if (!out->r) {
        SDL_free(out);
        return NULL;
    }
    return out;
}

void SvgRowsDeleteRasterizer(SvgRowsRasterizer* r)
{
    if (r) {
        nsvgDeleteRasterizer(r->r);
        SDL_free(r);
    }
}

struct SvgRowsPrepared {
    NSVGprepared* p;
};

SvgRowsPrepared* SvgRowsPrepare(SvgRowsRasterizer* r, const SvgRowsImage* image, float scale)
{
    SvgRowsPrepared* out = (SvgRowsPrepared*)SDL_malloc(sizeof(SvgRowsPrepared));
    if (!out) {
        return NULL;
    }
    /* nsvgPrepare only reads the image. */
    out->p = nsvgPrepare(r->r, image->image, 0.0f, 0.0f, scale);
    if (!out->p) {
        SDL_free(out);
        return NULL;
    }
    return out;
}

void SvgRowsDeletePrepared(SvgRowsPrepared* p)
{
    if (p) {
        nsvgDeletePrepared(p->p);
        SDL_free(p);
    }
}

void SvgRowsRasterize(SvgRowsRasterizer* r, const SvgRowsPrepared* p, unsigned char* rgba, int w, int h,
                      int stride, int y0, int y1)
{
    nsvgRasterizeRows(r->r, p->p, rgba, w, h, stride, y0, y1);
}

void SvgRowsDefringe(unsigned char* rgba, int w, int h, int stride, int y0, int y1)
{
    nsvgDefringeRows(rgba, w, h, stride, y0, y1);
}
