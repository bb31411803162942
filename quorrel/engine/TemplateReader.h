#pragma once

#include "quorrel/engine/Template.h"

namespace quorrel {

/// Reads a template file (JSON); throws Error naming the file and the line and column of a
/// syntax error, or the place of a bad key or value.
class TemplateReader
{
public:
    static Template read(const QString& path, const ValueText::FieldResolver& resolver);
    static Template parse(const QByteArray& json, const QString& path,
                          const ValueText::FieldResolver& resolver);
};

} // namespace quorrel
