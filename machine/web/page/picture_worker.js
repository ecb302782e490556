// Turns an image file into a picture file away from the page's frames: decoded by the
// browser (createImageBitmap, upright by its EXIF orientation), converted by the picture
// pipeline (ripple_pipeline.wasm), as `ripple-tool import` converts with its defaults.
// Message in: { id, blob }. Out: { id, picture } (64,768 bytes) or { id, error } (one line).
importScripts('ripple_pipeline.js');

// As import: larger images are refused before they are converted.
const max_pixels = 100_000_000;

let pipeline = null; // a promise of the module; dropped when it aborts (out of memory)

function module() {
    pipeline ??= create_pipeline({
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
    });
    return pipeline;
}

async function decode(blob) {
    let bitmap;
    try {
        bitmap = await createImageBitmap(blob, { imageOrientation: 'from-image',
                                                 premultiplyAlpha: 'none',
                                                 colorSpaceConversion: 'default' });
    } catch {
        throw new Error('not an image the browser can read');
    }
    const { width, height } = bitmap;
    if (width * height > max_pixels) {
        bitmap.close();
        throw new Error(`too large (${width} x ${height} pixels; at most ` +
                        `${max_pixels / 1_000_000} million)`);
    }
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    return context.getImageData(0, 0, width, height);
}

async function convert(blob) {
    const pixels = await decode(blob);
    const m = await module();
    let rgba = 0;
    try {
        rgba = m._malloc(pixels.data.length);
        if (!rgba)
            throw new Error('not enough memory to convert it');
        m.HEAPU8.set(pixels.data, rgba);
        if (!m._convert_pixels(rgba, pixels.width, pixels.height))
            throw new Error(m.UTF8ToString(m._conversion_error()));
        const at = m._converted_picture();
        return m.HEAPU8.slice(at, at + 64768);
    } catch (error) {
        if (!(error instanceof Error) || error.name === 'RuntimeError') {
            pipeline = null; // the instance is spent; the next image gets a fresh one
            throw new Error('not enough memory to convert it');
        }
        throw error;
    } finally {
        if (rgba && pipeline)
            m._free(rgba);
    }
}

onmessage = async ({ data: { id, blob } }) => {
    try {
        const picture = await convert(blob);
        postMessage({ id, picture }, [picture.buffer]);
    } catch (error) {
        postMessage({ id, error: error.message });
    }
};
