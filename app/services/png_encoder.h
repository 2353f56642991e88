#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>

#include <functional>
#include <stdexcept>

namespace pictarra::app {

// The picture could not be encoded (an empty picture, or zlib ran out of memory).
class PngEncodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct PngEncodeOptions
{
    // zlib level; 1 is the fastest that still compresses.
    int level = 1;
    // Threads that compress stripes at once; 0 takes every core.
    int threads = 0;
    // Rows per stripe; 0 picks stripes of about half a megabyte of pixel data.
    int stripeRows = 0;
};

// A standard, lossless PNG (8 bits per channel) of `image`: RGB when every pixel is opaque,
// RGBA otherwise (premultiplied pixels are written straight). Rows are SUB-filtered and
// compressed in stripes on all cores, joined into one zlib stream: stripes with flat areas with
// run-length matching, photo-like stripes as Huffman-coded literals. A 4K picture takes tens of
// milliseconds rather than hundreds, a photograph as well as a desktop.
// Throws PngEncodeError.
QByteArray encodePng(const QImage &image, const PngEncodeOptions &options = {});

// Paints rows [firstRow, firstRow + band.height()) of the picture into `band`, which is as wide
// as the picture and in the format given to encodePng. Runs on several threads at once, each
// with a band of its own.
using PngBandPainter = std::function<void(QImage &band, int firstRow)>;

// The same PNG for a picture that is painted a band at a time while it is compressed: it never
// exists whole, and painting it shares the cores with compressing it. `format` is RGB32, ARGB32
// or ARGB32_Premultiplied.
QByteArray encodePng(QSize size, QImage::Format format, const PngBandPainter &paint,
                     const PngEncodeOptions &options = {});

// The same on a worker thread, so the UI thread keeps painting; resumes on the caller's thread.
QCoro::Task<QByteArray> encodePngAsync(QImage image, PngEncodeOptions options = {});

} // namespace pictarra::app
