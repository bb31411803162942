/*
 * Builds a list of small faulty JSON templates, each paired with words that the resulting message
 * must contain. A case is one statement: add appends a named entry and returns a Row pointing at
 * it, and the stream operators then store the JSON and the message, told apart by argument type.
 * withElement wraps element JSON in an A4 page template, which keeps the fault inside the element.
 * The expected words are fragments, so several cases leave out a prefix such as elements[0].
 */
#include "BrokenTemplates.h"

QList<BrokenTemplate> brokenTemplates()
{
    QList<BrokenTemplate> list;
    // The Row points into the list and the next append may move the entries, so a case must be
    // completed in the statement that adds it.
    auto add = [&](const char* name) {
        list.append({name, {}, {}});
        return Row{&list.last()};
    };

    // Ends with a comma, so another member has to follow; withElement supplies "elements".
    const QByteArray page = R"j("kind": "page", "page": {"size": "A4"}, )j";
    // The text goes between the brackets unchanged, so it may hold several elements separated by
    // commas.
    auto withElement = [&](const char* element) {
        return "{" + page + "\"elements\": [" + QByteArray(element) + "]}";
    };
    add("syntax") << QByteArray("{\n  \"kind\": \"page\",\n  \"elements\": [ { \"kind\" \"text\" } ]\n}")
                  << QStringLiteral("line 3, column 27: ");
    // The column counts characters, not bytes: the second comma is character 19 and the position
    // after it is 20. In UTF-8 the four Chinese characters take 12 bytes, which would give 28.
    add("syntax after Chinese") << QByteArray("{ \"title\": \"郵遞標籤\",, }")
                                << QStringLiteral("line 1, column 20: ");
    // An array is valid JSON, so this gets past the syntax and fails on the type of the top level.
    add("not an object") << QByteArray("[1, 2]") << QStringLiteral("a template is one object");
    add("no kind") << QByteArray(R"j({"page": {"size": "A4"}})j") << QStringLiteral("\"kind\" is missing");
    add("unknown template kind") << QByteArray(R"j({"kind": "poster"})j")
                                 << QStringLiteral(
                                        "\"kind\" must be one of grid, page, table, not \"poster\"");
    add("unknown element kind") << withElement(R"j({"kind": "txet", "x": 1, "y": 1})j")
                                << QStringLiteral("elements[0]: unknown element kind \"txet\" (known: text, "
                                                  "vtext, boxes, line, rect, image, barcode)");
    // Of the two elements, the words expected concern the first, which has no text, and not the
    // unknown field in the second.
    add("field the data file lacks")
        << withElement(
               R"j({"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9}, {"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9, "text": "${customer.NOPE}"})j")
        << QStringLiteral("elements[0] (text): \"text\" is missing");
    add("missing field")
        << withElement(
               R"j({"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9, "text": "${customer.NOPE}"})j")
        << QStringLiteral("elements[0] (text): the data file %1 has no field \"NOPE\"");
    // A number in quotes is a string and is not converted.
    add("number as text") << withElement(R"j({"kind": "line", "x": "12", "y": 1, "x2": 5, "y2": 5})j")
                          << QStringLiteral("elements[0] (line): \"x\" must be a number");
    add("unknown key")
        << withElement(R"j({"kind": "rect", "x": 1, "y": 1, "width": 9, "height": 9, "colour": "red"})j")
        << QStringLiteral("elements[0] (rect): unknown key \"colour\"");
    // Here the key is known and its value is refused; in the case above the key itself is.
    add("bad colour")
        << withElement(R"j({"kind": "rect", "x": 1, "y": 1, "width": 9, "height": 9, "color": "reddish"})j")
        << QStringLiteral("\"color\" is not a colour: \"reddish\"");
    add("bad layer")
        << withElement(R"j({"kind": "rect", "x": 1, "y": 1, "width": 9, "height": 9, "layer": "screen"})j")
        << QStringLiteral("\"layer\" must be one of print, guide, not \"screen\"");
    add("negative size") << withElement(R"j({"kind": "rect", "x": 1, "y": 1, "width": -9, "height": 9})j")
                         << QStringLiteral("\"width\" must be between 0 and 2000, not -9");
    // The known name is seq, which later cases use; the longer spelling is not accepted for it.
    add("unknown value")
        << withElement(
               R"j({"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9, "text": "${sequence}"})j")
        << QStringLiteral("in \"${sequence}\": unknown value \"sequence\"");
    add("unknown function")
        << withElement(
               R"j({"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9, "text": "${postcode(customer.CUST_ID)}"})j")
        << QStringLiteral("unknown function \"postcode\"");
    add("differ with one value")
        << withElement(
               R"j({"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9, "text": "${differ(customer.CUST_NAME)}"})j")
        << QStringLiteral("\"differ\" takes two values: differ(a, b)");
    add("if with four values")
        << withElement(
               R"j({"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9, "text": "${if(seq, 'a', 'b', 'c')}"})j")
        << QStringLiteral("\"if\" takes two or three values: if(test, then[, else])");
    add("unknown modifier")
        << withElement(
               R"j({"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9, "text": "${seq|hide}"})j")
        << QStringLiteral("unknown modifier \"hide\"");
    // The text ends inside the field, with no brace after CUST_NAME.
    add("field not closed")
        << withElement(
               R"j({"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9, "text": "Name ${customer.CUST_NAME"})j")
        << QStringLiteral("a field \"${\" is not closed with \"}\"");
    // The message is about where the path points, not whether the file exists. This one climbs out
    // of the template's folder; the next leaves it by an absolute path.
    add("image outside the folder")
        << withElement(
               R"j({"kind": "image", "x": 1, "y": 1, "width": 9, "height": 9, "file": "../outside.png"})j")
        << QStringLiteral("\"file\" must name a file beside the template, not \"../outside.png\"");
    add("image by absolute path")
        << withElement(
               R"j({"kind": "image", "x": 1, "y": 1, "width": 9, "height": 9, "file": "/etc/passwd"})j")
        << QStringLiteral("\"file\" must name a file beside the template");
    // A plain name passes the folder rule and is then looked up in the template's own folder,
    // hence the %2 in front of it.
    add("missing image")
        << withElement(
               R"j({"kind": "image", "x": 1, "y": 1, "width": 9, "height": 9, "file": "nologo.png"})j")
        << QStringLiteral("the image \"%2/nologo.png\" does not exist");
    add("unknown paper") << QByteArray(R"j({"kind": "page", "page": {"size": "A7"}})j")
                         << QStringLiteral("page: unknown paper size \"A7\"");
    // A5 is 148 mm wide and margins of 80 mm on two sides take 160 mm, so no width remains.
    add("margins") << QByteArray(R"j({"kind": "page", "page": {"size": "A5", "margins": 80}})j")
                   << QStringLiteral("page: the margins leave nothing of the paper");
    // Three columns of 70 mm equal the paper's 210 mm, but nine rows of 36 mm make 324 mm against
    // a height of 297 mm.
    add("labels off the sheet")
        << QByteArray(
               R"j({"kind": "grid", "page": {"size": "A4"}, "grid": {"columns": 3, "rows": 9, "labelWidth": 70, "labelHeight": 36}})j")
        << QStringLiteral("grid: the labels (210.0 x 324.0 mm with the offsets and pitches) do not fit on "
                          "the paper (210.0 x 297.0 mm)");
    add("grid without grid") << QByteArray(R"j({"kind": "grid", "page": {"size": "A4"}})j")
                             << QStringLiteral("\"grid\" must be an object");
    add("table without rows per page") << QByteArray(R"j({"kind": "table", "detail": {"height": 10}})j")
                                       << QStringLiteral("detail: \"rowsPerPage\" is missing");
    // 40 rows of 10 mm make 400 mm. The template gives no page, so the 297 mm in the message is
    // the default paper's height, and the default margins add nothing.
    add("table taller than the paper")
        << QByteArray(R"j({"kind": "table", "detail": {"height": 10, "rowsPerPage": 40}})j")
        << QStringLiteral("the bands (400.0 mm with the margins) are taller than the paper (297.0 mm)");
    // withElement makes a page template, which has no detail rows for this key to refer to.
    add("empty-row key outside a table")
        << withElement(
               R"j({"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9, "text": "x", "onEmptyRows": true})j")
        << QStringLiteral("\"onEmptyRows\" belongs to the elements of a table's detail rows");
    add("boxes without count")
        << withElement(R"j({"kind": "boxes", "x": 1, "y": 1, "boxWidth": 5, "boxHeight": 5, "text": "123"})j")
        << QStringLiteral("elements[0] (boxes): \"count\" is missing");
    add("barcode type")
        << withElement(
               R"j({"kind": "barcode", "x": 1, "y": 1, "width": 9, "height": 9, "type": "ean", "value": "1"})j")
        << QStringLiteral("\"type\" must be one of code128, qr, not \"ean\"");
    // A sort key is written as a field like those in element text, so its field name is checked
    // against the data file too.
    add("sort key") << QByteArray(R"j({"kind": "page", "sort": [{"key": "${customer.ZIP}"}]})j")
                    << QStringLiteral("sort[0]: the data file %1 has no field \"ZIP\"");
    // Gives 40 calls of first inside one another around seq, eight more than the limit of 32 named
    // in the message.
    QByteArray nested = "${" + QByteArray("first(").repeated(40) + "seq" + QByteArray(")").repeated(40) + "}";
    // The pointer from constData() belongs to a temporary that lives until the end of the
    // statement; withElement has copied the characters by then.
    add("nested too deeply")
        << withElement(("{\"kind\": \"text\", \"x\": 1, \"y\": 1, \"width\": 9, \"height\": 9, \"text\": \"" +
                        nested + "\"}")
                           .constData())
        << QStringLiteral("values are nested more than 32 deep");
    // The inner field does have a brace, but x stands between the name page and it, where the
    // closing brace is expected.
    add("field after default: not closed")
        << withElement(
               R"j({"kind": "text", "x": 1, "y": 1, "width": 9, "height": 9, "text": "${seq|default:${page x}}"})j")
        << QStringLiteral("the field after \"default:\" is not closed with \"}\"");
    // Roles and the rules switched off: a misspelt role or rule is named, never ignored.
    add("unknown role")
        << withElement(
               R"j({"kind": "text", "role": "adress", "x": 1, "y": 1, "width": 9, "height": 9, "text": "a"})j")
        << QStringLiteral("elements[0] (text): unknown role \"adress\" (known: postcode, address, recipient, "
                          "sender, stampArea)");
    // A list of roles is matched to the lines of text one by one, so two roles cannot serve three
    // lines.
    add("roles not one a line")
        << withElement(
               R"j({"kind": "text", "role": ["postcode", "address"], "x": 1, "y": 1, "width": 9, "height": 9, "text": ["a", "b", "c"]})j")
        << QStringLiteral("elements[0] (text): \"role\" lists 2 roles for 3 lines of text");
    add("stamp area on a text")
        << withElement(
               R"j({"kind": "text", "role": "stampArea", "x": 1, "y": 1, "width": 9, "height": 9, "text": "a"})j")
        << QStringLiteral("elements[0] (text): the role \"stampArea\" belongs to a rect");
    // The reverse of the case above: an address role needs an element that carries text, and a
    // line has none.
    add("address role on a line")
        << withElement(R"j({"kind": "line", "role": "address", "x": 1, "y": 1, "x2": 9, "y2": 9})j")
        << QStringLiteral("elements[0] (line): the role \"address\" belongs to a text, vtext or boxes");
    // Rule names are case-sensitive: labelsize is refused although labelSize is a rule. A reason
    // is given, which leaves the name as the only fault.
    add("unknown rule switched off")
        << QByteArray(R"j({"kind": "page", "check": {"ignore": ["labelsize"], "why": "our stock"}})j")
        << QStringLiteral(
               "check: \"ignore\" names the rules to switch off, each one of postcodeHeight, "
               "postcodeAlone, charHeight, labelSize, senderDistance, stampArea, fits; not \"labelsize\"");
    // The rule name is right this time, and the missing reason is the fault.
    add("rule switched off without a reason")
        << QByteArray(R"j({"kind": "page", "check": {"ignore": ["labelSize"]}})j")
        << QStringLiteral("check: \"why\" is missing: say why the rules are switched off");
    return list;
}
