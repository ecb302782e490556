// The 80 x 25 text screen of mode 03h, written like the DOS console: a cursor that wraps at
// the right edge and scrolls the screen up from the bottom line.
export const columns = 80;
export const rows = 25;

export class TextScreen {
    constructor() {
        this.clear();
    }

    clear() {
        this.lines = [''];
        this.column = 0;
    }

    write(text) {
        for (const ch of text) {
            if (ch === '\n') {
                this.new_line(); // standard output in text mode turns a line end into CR LF
            } else if (ch === '\r') {
                this.column = 0;
            } else if (ch === '\t') {
                do this.put(' '); while (this.column % 8 !== 0);
            } else {
                this.put(ch);
            }
        }
    }

    put(ch) {
        if (this.column === columns)
            this.new_line();
        const line = this.lines[this.lines.length - 1].padEnd(this.column, ' ');
        this.lines[this.lines.length - 1] =
            line.slice(0, this.column) + ch + line.slice(this.column + 1);
        this.column++;
    }

    new_line() {
        this.lines.push('');
        if (this.lines.length > rows)
            this.lines.shift();
        this.column = 0;
    }

    // The screen as text, one line per row in use, without trailing blanks.
    toString() {
        return this.lines.map((line) => line.trimEnd()).join('\n');
    }
}
