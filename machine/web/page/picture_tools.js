// What the page does with pictures besides running them: images converted to picture files
// in a worker, and the screen saved as the tool exports it.

// Image files to picture files, one worker for the page; each convert() gives the 64,768
// bytes or fails with the one-line reason.
export class PictureConverter {
    constructor(url = 'picture_worker.js') {
        this.url = url;
        this.worker = null;
        this.pending = new Map();
        this.next_id = 1;
    }

    convert(blob) {
        if (!this.worker) {
            this.worker = new Worker(this.url);
            this.worker.onmessage = ({ data }) => {
                const { resolve, reject } = this.pending.get(data.id);
                this.pending.delete(data.id);
                if (data.picture)
                    resolve(data.picture);
                else
                    reject(new Error(data.error));
            };
            this.worker.onerror = (event) => {
                event.preventDefault();
                for (const { reject } of this.pending.values())
                    reject(new Error('the converter could not start'));
                this.pending.clear();
                this.worker = null;
            };
        }
        const id = this.next_id++;
        return new Promise((resolve, reject) => {
            this.pending.set(id, { resolve, reject });
            this.worker.postMessage({ id, blob });
        });
    }
}

// The 320 x 200 RGBA frame as `ripple-tool export --scale 5 --aspect` shows a picture:
// 1600 x 1200, each output row the frame row whose span covers the row's centre.
export const still_width = 1600, still_height = 1200;

export function still_pixels(frame) {
    const out = new Uint32Array(still_width * still_height);
    const from = new Uint32Array(frame.buffer, frame.byteOffset, 64000);
    for (let y = 0; y < still_height; y++) {
        const row = Math.floor(((2 * y + 1) * 200) / (2 * still_height)) * 320;
        const at = y * still_width;
        for (let x = 0; x < still_width; x++)
            out[at + x] = from[row + Math.floor(x / 5)];
    }
    return new Uint8ClampedArray(out.buffer);
}

export function still_png(frame) {
    const canvas = document.createElement('canvas');
    canvas.width = still_width;
    canvas.height = still_height;
    const context = canvas.getContext('2d');
    context.putImageData(new ImageData(still_pixels(frame), still_width, still_height), 0, 0);
    return new Promise((resolve, reject) =>
        canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('no PNG'))), 'image/png'));
}

// ripple-YYYYMMDD-HHMMSS.EXTENSION, in local time.
export function file_name(extension, when = new Date()) {
    const two = (n) => String(n).padStart(2, '0');
    return `ripple-${when.getFullYear()}${two(when.getMonth() + 1)}${two(when.getDate())}-` +
           `${two(when.getHours())}${two(when.getMinutes())}${two(when.getSeconds())}.${extension}`;
}

export function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}
