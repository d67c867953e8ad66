#pragma once

// What a share produces. The share actions all ask for `png`.
enum class ShareFormat {
    gif,       // the animated day wall
    png,       // the still day wall
    weeklyPNG, // the image of the most recent completed week
};
