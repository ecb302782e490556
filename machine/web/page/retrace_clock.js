// The virtual vertical retrace of mode 13h, ticking at 70.086 Hz on animation-frame time,
// so the rings move at the speed a VGA gave them whatever the display's own rate.
export const retrace_hz = 70.086;
// After a longer gap (a hidden tab sleeps, a slow pass) the clock starts again from the
// frame at hand rather than hurrying through the missed retraces.
const most_retraces_behind = 4;

export class RetraceClock {
    constructor() {
        this.period = 1000 / retrace_hz;
        this.origin = null; // time of retrace 0, set at the first animation frame
        this.awaited = 0;   // number of the retrace the program waits for
        this.frame_time = -Infinity;
    }

    // The program asks for the next retrace. True when it has already begun by the
    // animation frame being shown, so the program goes on without waiting.
    request() {
        this.awaited++;
        return this.origin !== null && this.due() <= this.frame_time;
    }

    // An animation frame at `time` (ms) while the program waits. True when the awaited
    // retrace has begun and the program is to go on.
    arrive(time) {
        this.frame_time = time;
        if (this.origin === null || time - this.due() > most_retraces_behind * this.period)
            this.origin = time - this.awaited * this.period;
        return this.due() <= time;
    }

    due() {
        return this.origin + this.awaited * this.period;
    }
}
