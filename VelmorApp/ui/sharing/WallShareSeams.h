#pragma once

#include <QImage>
#include <QString>

#include <optional>

// What the renderer reads of its test seams (WallShareRenderer::Testing), each under one lock.
namespace WallShareRenderer::Seams {

QString outputFolder();
QString uniquePart();
bool fails(int code);
std::optional<std::optional<QImage>> brandIcon();

} // namespace WallShareRenderer::Seams
