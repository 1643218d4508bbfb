#pragma once
// The main frame as loading and the canvas see it: registers adapters that
// forward to the one main frame (and answer with the defaults while it does
// not exist). Runs once; later calls do nothing.
void EnsureFrameHosts();
