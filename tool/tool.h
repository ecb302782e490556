// Sub-commands of ripple-tool; each takes the arguments after its name, returns the exit status.
#pragma once

int render_command(int argc, char** argv);
