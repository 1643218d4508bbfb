#pragma once
// Memory a closed document leaves free stays with the process until it is handed back:
// the layout heap keeps its free spans and segments, glibc its free heap pages. Once
// the event loop is idle again (the document, its views and their canvases all gone),
// both are given back to the system. Calls made before then share that one return.
// User-interface thread only.
void ReturnMemoryWhenIdle();
