// Save loop's GIF, made beside the page's frames: the frames of one loop as the program
// finished them (320 x 200 RGBA), shaped as `ripple-tool render --gif --aspect` shapes them
// (320 x 240, each row the frame row that covers its centre, 2 hundredths of a second each).
// Messages in: { frame } for each, then { finish: true }. Out: { gif } (the file's bytes).
import { GIFEncoder } from './gifenc.js';

const width = 320, height = 240;
const frames = [];

// The palette of a frame's colours, and each pixel's index in it; colours already in
// `known` keep their index there.
function index_frame(frame, known) {
    const words = new Uint32Array(frame.buffer, frame.byteOffset, 64000);
    const colours = new Map(known);
    const indices = new Uint8Array(width * height);
    for (let y = 0; y < height; y++) {
        const row = Math.floor(((2 * y + 1) * 200) / (2 * height)) * 320;
        for (let x = 0; x < width; x++) {
            const word = words[row + x];
            let index = colours.get(word);
            if (index === undefined) {
                index = colours.size;
                colours.set(word, index);
            }
            indices[y * width + x] = index;
        }
    }
    return { colours, indices };
}

const palette_of = (colours) =>
    [...colours.keys()].map((word) => [word & 255, (word >> 8) & 255, (word >> 16) & 255]);

function encode() {
    const gif = GIFEncoder();
    let global = new Map();
    frames.forEach((frame, n) => {
        // A frame whose colours the first frame's palette holds needs no palette of its own.
        let { colours, indices } = index_frame(frame, global);
        let own = n === 0 || colours.size > global.size;
        if (colours.size > 256) {
            ({ colours, indices } = index_frame(frame, new Map()));
            own = true;
        }
        if (n === 0)
            global = colours;
        gif.writeFrame(indices, width, height,
                       { palette: own ? palette_of(colours) : undefined, delay: 20, repeat: 0 });
    });
    gif.finish();
    return gif.bytes();
}

onmessage = ({ data }) => {
    if (data.frame) {
        frames.push(data.frame);
        return;
    }
    const gif = encode();
    postMessage({ gif }, [gif.buffer]);
    frames.length = 0;
};
