/* The game's way into nanosvg (nanosvg.h, nanosvgrast.h), built as SDL2_image builds it for
   IMG_LoadSizedSVG_RW, so that an image comes out the same, pixel for pixel: parsed once, rasterised in bands
   of rows that threads share. */
#ifndef TOVRIN_SVG_ROWS_H
#define TOVRIN_SVG_ROWS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SvgRowsImage SvgRowsImage;
typedef struct SvgRowsRasterizer SvgRowsRasterizer;

/* The image of an SVG file's `size` bytes (copied), parsed as SDL2_image parses it ("px" at 96 dpi); null when
   it cannot be parsed or has no positive size. */
SvgRowsImage* SvgRowsParse(const char* bytes, size_t size);
void SvgRowsDelete(SvgRowsImage* image);
/* The image's own size, in its units. */
float SvgRowsWidth(const SvgRowsImage* image);
float SvgRowsHeight(const SvgRowsImage* image);

SvgRowsRasterizer* SvgRowsCreateRasterizer(void);
void SvgRowsDeleteRasterizer(SvgRowsRasterizer* r);
/* The image's shapes at `scale`, flattened once (with `r`'s scratch buffers) for the bands of
   SvgRowsRasterize, which only read it; null when memory runs out. The image must outlive it. */
typedef struct SvgRowsPrepared SvgRowsPrepared;
SvgRowsPrepared* SvgRowsPrepare(SvgRowsRasterizer* r, const SvgRowsImage* image, float scale);
void SvgRowsDeletePrepared(SvgRowsPrepared* p);
/* Rows y0 .. y1 - 1 of the prepared image, into those rows of `rgba` (w x h pixels, `stride` bytes a row),
   unpremultiplied: then SvgRowsDefringe once every band of the image is done. */
void SvgRowsRasterize(SvgRowsRasterizer* r, const SvgRowsPrepared* p, unsigned char* rgba, int w, int h,
                      int stride, int y0, int y1);
void SvgRowsDefringe(unsigned char* rgba, int w, int h, int stride, int y0, int y1);

#ifdef __cplusplus
}
#endif

#endif
