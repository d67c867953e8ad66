#pragma once

// Points batch scoring's history hand-offs at the history client. The launch and the re-scoring
// runner call it once; tests install their own hand-offs instead.
void installHistoryClientHandOffs();
