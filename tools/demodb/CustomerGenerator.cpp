/*
 * Invents customers for the demo database, one row per call of next(), from fixed word tables and
 * a random stream. next() first settles the facts that several cells share, such as name,
 * addresses and dates, and then pushes the cells in column order. The helpers for names, addresses
 * and phones draw from the same m_random, so a draw that is added, removed or moved shifts what
 * later draws give for the same seed. m_number carries the customer number from row to row.
 */
#include "CustomerGenerator.h"

#include "Tables.h"

#include <array>

namespace demodb {
namespace {

using Words = const char16_t*;

// Keeps together the parts that must agree: address() returns the index of its entry, and phone()
// uses that index to give a number with the matching area code.
struct District
{
    const char16_t* city;
    const char16_t* district;
    // Three digits, kept as text. address() appends three more, and next() cuts the code back to
    // these three for MAIL_NUM.
    const char* zip;
    const char* areaCode;
    // Counts localFirst too: with 8, phone() draws seven digits after the first.
    int localDigits; // digits of a local number after the area code
    char localFirst; // their first digit
    // The position of a street also enters the postal code that address() works out, so reordering
    // streets changes the codes.
    std::array<const char16_t*, 3> streets;
};

// The draw in address() runs over the size of this table, so adding or moving an entry changes the
// generated data for a given seed.
const std::array kDistricts = {
    District{u"台北市", u"中正區", "100", "02", 8, '2', {u"重慶南路一段", u"忠孝西路一段", u"羅斯福路二段"}},
    District{u"台北市", u"大同區", "103", "02", 8, '2', {u"承德路二段", u"民生西路", u"延平北路二段"}},
    District{u"台北市", u"中山區", "104", "02", 8, '2', {u"南京東路二段", u"松江路", u"林森北路"}},
    District{u"台北市", u"松山區", "105", "02", 8, '2', {u"敦化北路", u"八德路四段", u"民生東路五段"}},
    District{u"台北市", u"大安區", "106", "02", 8, '2', {u"復興南路一段", u"和平東路二段", u"信義路四段"}},
    District{u"台北市", u"信義區", "110", "02", 8, '2', {u"松仁路", u"基隆路一段", u"忠孝東路五段"}},
    District{u"台北市", u"內湖區", "114", "02", 8, '2', {u"瑞光路", u"內湖路一段", u"成功路四段"}},
    District{u"新北市", u"板橋區", "220", "02", 8, '2', {u"文化路一段", u"中山路一段", u"縣民大道二段"}},
    District{u"新北市", u"新店區", "231", "02", 8, '2', {u"北新路三段", u"民權路", u"中正路"}},
    District{u"新北市", u"三重區", "241", "02", 8, '2', {u"重新路四段", u"正義北路", u"三和路三段"}},
    District{u"新北市", u"五股區", "248", "02", 8, '2', {u"五工路", u"五權路", u"成泰路一段"}},
    District{u"基隆市", u"仁愛區", "200", "02", 8, '2', {u"愛三路", u"仁二路", u"忠一路"}},
    District{u"宜蘭縣", u"宜蘭市", "260", "03", 7, '9', {u"中山路三段", u"神農路二段", u"校舍路"}},
    District{u"桃園市", u"桃園區", "330", "03", 7, '3', {u"中正路", u"復興路", u"經國路"}},
    District{u"桃園市", u"中壢區", "320", "03", 7, '4', {u"中華路二段", u"環北路", u"中央西路二段"}},
    District{u"桃園市", u"龜山區", "333", "03", 7, '3', {u"文化一路", u"萬壽路二段", u"復興一路"}},
    District{u"新竹市", u"東區", "300", "03", 7, '5', {u"光復路二段", u"民族路", u"食品路"}},
    District{u"新竹縣", u"竹北市", "302", "03", 7, '5', {u"光明六路", u"縣政二路", u"中華路"}},
    District{u"台中市", u"西區", "403", "04", 8, '2', {u"台灣大道二段", u"公益路", u"美村路一段"}},
    District{u"台中市", u"西屯區", "407", "04", 8, '2', {u"文心路三段", u"河南路二段", u"市政路"}},
    District{u"台中市", u"豐原區", "420", "04", 8, '2', {u"中正路", u"三豐路", u"圓環東路"}},
    District{u"彰化縣", u"彰化市", "500", "04", 7, '7', {u"中山路二段", u"民族路", u"中華西路"}},
    District{u"台南市", u"中西區", "700", "06", 7, '2', {u"民生路二段", u"中正路", u"西門路二段"}},
    District{u"台南市", u"東區", "701", "06", 7, '2', {u"東寧路", u"裕農路", u"長榮路一段"}},
    District{u"台南市", u"永康區", "710", "06", 7, '2', {u"中華路", u"中正南路", u"大灣路"}},
    District{u"高雄市", u"新興區", "800", "07", 7, '2', {u"中山一路", u"七賢一路", u"民族二路"}},
    District{u"高雄市", u"苓雅區", "802", "07", 7, '3', {u"四維三路", u"成功一路", u"光華一路"}},
    District{u"高雄市", u"三民區", "807", "07", 7, '3', {u"建國二路", u"九如一路", u"大順二路"}},
    District{u"高雄市", u"左營區", "813", "07", 7, '5', {u"博愛二路", u"明華一路", u"自由二路"}},
    District{u"屏東縣", u"屏東市", "900", "08", 7, '7', {u"自由路", u"民生路", u"廣東路"}},
    District{u"花蓮縣", u"花蓮市", "970", "03", 7, '8', {u"中山路", u"中正路", u"林森路"}},
};

// Two syllables of a company's trade name, with their romanisation for mail and search codes.
struct Syllable
{
    const char16_t* text;
    // Lower-case ASCII, because it becomes part of a mail domain; CHRCODE holds it in upper case.
    const char* roman;
};

// Some syllables share a romanisation, such as 新 and 信, both hsin, so search codes and mail
// domains can repeat between different companies.
const std::array kSyllables = {
    Syllable{u"永", "yong"},  Syllable{u"宏", "hong"},  Syllable{u"建", "jian"},  Syllable{u"聯", "lian"},
    Syllable{u"正", "zheng"}, Syllable{u"全", "chuan"}, Syllable{u"金", "jin"},   Syllable{u"大", "da"},
    Syllable{u"新", "hsin"},  Syllable{u"裕", "yu"},    Syllable{u"華", "hua"},   Syllable{u"長", "chang"},
    Syllable{u"明", "ming"},  Syllable{u"信", "hsin"},  Syllable{u"豐", "feng"},  Syllable{u"源", "yuan"},
    Syllable{u"泰", "tai"},   Syllable{u"興", "hsing"}, Syllable{u"順", "shun"},  Syllable{u"昌", "chang"},
    Syllable{u"益", "yi"},    Syllable{u"德", "te"},    Syllable{u"群", "chun"},  Syllable{u"力", "li"},
    Syllable{u"勝", "sheng"}, Syllable{u"鴻", "hung"},  Syllable{u"欣", "hsin"},  Syllable{u"佳", "chia"},
    Syllable{u"凱", "kai"},   Syllable{u"偉", "wei"},   Syllable{u"東", "tung"},  Syllable{u"元", "yuan"},
    Syllable{u"和", "ho"},    Syllable{u"成", "cheng"}, Syllable{u"光", "kuang"}, Syllable{u"福", "fu"},
};

// Optional first part of a company's full name; the short name leaves it out.
const std::array<Words, 10> kPlaces = {u"台灣", u"台北", u"中華", u"新竹", u"大同",
                                       u"南山", u"東方", u"亞洲", u"環球", u"北極星"};

struct Trade
{
    const char16_t* name;
    // Stands in for name in the customer's short name, as 生技 does for 生物科技.
    const char16_t* shortName;
};

const std::array kTrades = {
    Trade{u"精密工業", u"精密"}, Trade{u"電子", u"電子"},     Trade{u"食品", u"食品"},
    Trade{u"紡織", u"紡織"},     Trade{u"五金", u"五金"},     Trade{u"建設", u"建設"},
    Trade{u"貿易", u"貿易"},     Trade{u"文具", u"文具"},     Trade{u"印刷", u"印刷"},
    Trade{u"資訊", u"資訊"},     Trade{u"機械", u"機械"},     Trade{u"塑膠", u"塑膠"},
    Trade{u"化工", u"化工"},     Trade{u"企業", u"企業"},     Trade{u"實業", u"實業"},
    Trade{u"國際", u"國際"},     Trade{u"餐飲", u"餐飲"},     Trade{u"旅行社", u"旅行社"},
    Trade{u"光電", u"光電"},     Trade{u"生物科技", u"生技"}, Trade{u"茶業", u"茶業"},
    Trade{u"家具", u"家具"},     Trade{u"汽車材料", u"汽材"}, Trade{u"醫療器材", u"醫材"},
};

// Repeated entries act as weights: the first two forms fill two of the six slots each, the last
// two forms one each.
const std::array<Words, 6> kCompanyForms = {u"股份有限公司", u"股份有限公司", u"有限公司",
                                            u"有限公司",     u"企業社",       u"商行"};

const std::array<Words, 30> kSurnames = {
    u"陳", u"林", u"黃", u"張", u"李", u"王", u"吳", u"劉", u"蔡", u"楊", u"許", u"鄭", u"謝", u"郭", u"洪",
    u"邱", u"曾", u"廖", u"賴", u"徐", u"周", u"葉", u"蘇", u"莊", u"呂", u"江", u"何", u"蕭", u"羅", u"高"};
const std::array<Words, 40> kGiven = {u"志", u"明", u"俊", u"傑", u"建", u"宏", u"淑", u"芬", u"美", u"玲",
                                      u"雅", u"婷", u"怡", u"君", u"家", u"豪", u"冠", u"宇", u"承", u"恩",
                                      u"佩", u"欣", u"文", u"華", u"嘉", u"惠", u"信", u"宗", u"翰", u"柏",
                                      u"秀", u"英", u"國", u"榮", u"麗", u"珍", u"振", u"維", u"慧", u"雯"};

struct CustomerClass
{
    const char* id;
    const char16_t* name;
};
const std::array kCompanyClasses = {CustomerClass{"A01", u"經銷商"},   CustomerClass{"A02", u"批發商"},
                                    CustomerClass{"B01", u"零售商"},   CustomerClass{"B02", u"連鎖門市"},
                                    CustomerClass{"C01", u"企業客戶"}, CustomerClass{"D01", u"學校機關"}};
// Kept out of kCompanyClasses so that no company can draw it.
const CustomerClass kPersonClass{"E01", u"個人"};

struct SalesPerson
{
    const char* id;
    const char16_t* name;
};
const std::array kSales = {SalesPerson{"S01", u"林建宏"}, SalesPerson{"S02", u"陳淑芬"},
                           SalesPerson{"S03", u"黃志明"}, SalesPerson{"S04", u"張雅婷"},
                           SalesPerson{"S05", u"王俊傑"}, SalesPerson{"S06", u"李佩君"}};

// The code is text because most codes begin with zeros, and it is the start of the bank cell that
// next() builds.
struct Bank
{
    const char* code;
    const char16_t* name;
};
const std::array kBanks = {
    Bank{"004", u"臺灣銀行"},     Bank{"005", u"土地銀行"},     Bank{"006", u"合作金庫銀行"},
    Bank{"007", u"第一銀行"},     Bank{"008", u"華南銀行"},     Bank{"009", u"彰化銀行"},
    Bank{"012", u"台北富邦銀行"}, Bank{"013", u"國泰世華銀行"}, Bank{"017", u"兆豐銀行"},
    Bank{"808", u"玉山銀行"},     Bank{"822", u"中國信託銀行"}};
const std::array<Words, 8> kBranches = {u"營業部",   u"中山分行", u"城中分行", u"板橋分行",
                                        u"桃園分行", u"台中分行", u"台南分行", u"高雄分行"};

const std::array<Words, 4> kFreight = {u"新竹物流", u"黑貓宅急便", u"大榮貨運", u"中華郵政"};
const std::array<Words, 4> kDelivery = {u"貨運", u"宅配", u"自取", u"郵寄"};
const std::array<Words, 3> kPayment = {u"匯款", u"支票", u"現金"};
const std::array<Words, 3> kChangedBy = {u"林小姐", u"ADMIN", u"陳會計"};

const std::array<Words, 6> kShortMemos = {u"年節禮盒寄送名單",         u"請將發票寄至帳單地址",
                                          u"週年慶 DM 寄送對象",       u"已確認新地址",
                                          u"聯絡人已更換，請更新資料", u"樣品目錄請寄兩份"};
// Some of these hold line breaks, so SMEMO1 can be a text of several lines.
const std::array<Words, 5> kLongMemos = {
    u"每月25日結帳，次月10日匯款。\n送貨前請先電話聯絡倉管。",
    u"舊客戶，民國九十年起往來。\n付款正常，可延長票期至60天。",
    u"送貨地址為倉庫，週六不收貨。\n大型貨物請預約卸貨時間。",
    u"發票抬頭與公司名稱不同，開立時請特別注意。",
    u"總公司統一採購，分店不另外下單。\n對帳單寄總公司會計部。",
};
const std::array<Words, 5> kRemarks = {u"老客戶，配合度高", u"需附出貨單正本", u"限上午送貨",
                                       u"請勿於中午12點至1點間送貨", u"採購窗口常出差，請以 E-mail 聯絡"};

// The tables hold bare pointers, so a string must end in a zero character, as literals do.
QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Returns text rather than a number so that leading zeros stay: draws of 0, 4 and 2 give "042". It
// takes one draw per digit, and a count of 0 gives an empty string without drawing.
QString digits(Random& random, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QLatin1Char(char('0' + random.below(10)));
    return s;
}

} // namespace

// Gives a surname and two given-name characters, or one in about 8 of 100 cases. The two are drawn
// independently, so the same character can come twice.
QString CustomerGenerator::personName()
{
    // One draw per statement: the order of evaluation of operands is unspecified, and the same
    // seed must give the same names everywhere.
    QString name = text(m_random.pick(kSurnames));
    name += text(m_random.pick(kGiven));
    // A few people go by a one-character given name.
    if (!m_random.percent(8))
        name += text(m_random.pick(kGiven));
    return name;
}

// Returns the postal code, the address text without it, and the district's index for phone().
// Callers join code and text only where a cell needs both.
CustomerGenerator::Address CustomerGenerator::address()
{
    const int area = m_random.below(int(kDistricts.size()));
    const District& d = kDistricts[std::size_t(area)];
    const int street = m_random.below(int(d.streets.size()));
    const int number = m_random.between(1, 400);
    QString s = text(d.city) + text(d.district) + text(d.streets[std::size_t(street)]);
    // The parts go from large to small: lane (巷), alley (弄), house number (號), floor (樓). An alley
    // appears only within a lane, giving for example 12巷3弄180號.
    if (m_random.percent(20)) {
        s += QString::number(m_random.between(2, 250)) + QStringLiteral("巷");
        if (m_random.percent(40))
            s += QString::number(m_random.between(1, 30)) + QStringLiteral("弄");
    }
    s += QString::number(number) + QStringLiteral("號");
    if (m_random.percent(55)) {
        s += QString::number(m_random.between(2, 15)) + QStringLiteral("樓");
        if (m_random.percent(25))
            s += QStringLiteral("之") + QString::number(m_random.between(1, 6));
    }
    // The last three digits of a 3+3 code follow the street and the stretch of house numbers.
    const int local = (street * 97 + number / 25) % 999 + 1;
    // The remainder plus 1 lies between 1 and 999, so it fits three digits and is never 000. In
    // the first district, street 2 and number 180 give 2 * 97 + 180 / 25 = 194 + 7 = 201, then
    // 202, and the code 100202. Numbers 175 to 199 of that street share it, as the division drops
    // the rest.
    const QString postalCode =
        QLatin1String(d.zip) + QStringLiteral("%1").arg(local, 3, 10, QLatin1Char('0'));
    return {postalCode, s, area};
}

// area must be an index returned by address(); it is not checked here.
QString CustomerGenerator::phone(int area, bool withExtension)
{
    const District& d = kDistricts[std::size_t(area)];
    const QString local = QLatin1Char(d.localFirst) + digits(m_random, d.localDigits - 1);
    // The last four digits always form the second group. Eight digits such as 23456789 with area
    // code 02 give (02)2345-6789, and seven such as 9345678 with 03 give (03)934-5678.
    const qsizetype split = local.size() - 4;
    QString s =
        QStringLiteral("(%1)%2-%3").arg(QLatin1String(d.areaCode), local.left(split), local.mid(split));
    if (withExtension)
        s += QLatin1Char('#') + QString::number(m_random.between(10, 399));
    return s;
}

// Ten digits in all: draws of 12, 345 and 678 give 0912-345-678. Each group has its own statement
// to keep the order of the draws fixed.
QString CustomerGenerator::mobile()
{
    const QString prefix = digits(m_random, 2);
    const QString middle = digits(m_random, 3);
    const QString last = digits(m_random, 3);
    return QStringLiteral("09%1-%2-%3").arg(prefix, middle, last);
}

// Months and days are padded to two digits, as in 2003/01/05, so sorting the text also sorts by
// date.
QString CustomerGenerator::textDate(QDate date) const
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

// Builds one complete row and advances both the number and the random stream, so rows depend on
// the calls made before. About 18 of 100 customers are private persons, for whom the company cells
// stay null or take a plain default.
Row CustomerGenerator::next()
{
    ++m_number;
    Random& r = m_random;
    // Number 42 becomes C000042. Six is the least width: a number above 999999 makes the id longer
    // and is not cut.
    const QString id = QStringLiteral("C%1").arg(m_number, 6, 10, QLatin1Char('0'));
    const bool person = r.percent(18);

    QString name;
    QString shortName;
    QString roman;
    QString boss;
    if (person) {
        // roman and boss stay empty for a person; the cells made from them are null in that case.
        name = personName();
        shortName = name;
    } else {
        const Syllable& first = r.pick(kSyllables);
        const Syllable& second = r.pick(kSyllables);
        const Trade& trade = r.pick(kTrades);
        const QString place = r.percent(30) ? text(r.pick(kPlaces)) : QString();
        // 永 and 宏 with the trade 電子, the place 台灣 and the form 有限公司 give the name 台灣永宏電子有限公司, the
        // short name 永宏電子 and the romanisation yonghong.
        const QString core = text(first.text) + text(second.text);
        name = place + core + text(trade.name) + text(r.pick(kCompanyForms));
        shortName = core + text(trade.shortName);
        roman = QLatin1String(first.roman) + QLatin1String(second.roman);
        boss = personName();
    }

    const Address corp = address();
    // Four in five customers are billed at their own address. Phone numbers below follow corp.area
    // even when the billing address lies elsewhere.
    const Address bill = r.percent(80) ? corp : address();
    const QString contact = person ? name : personName();
    const CustomerClass& cls = person ? kPersonClass : r.pick(kCompanyClasses);
    const SalesPerson& sales = r.pick(kSales);
    const Bank& bank = r.pick(kBanks);
    // The test for a person comes first, so a person costs no draw here. The flag rules both bank
    // cells below, which are therefore filled or null together.
    const bool hasBank = !person && r.percent(60);
    const bool stopped = r.percent(4);

    // The latest day this can reach is 7299 days on, 2022-12-26, so the span to the end of 2024 in
    // the next step is never negative.
    const QDate created = QDate(2003, 1, 1).addDays(r.below(7300));
    // The 1 added lets the last day itself be drawn. The change date is never before the creation
    // date.
    const QDate changed = created.addDays(r.below(int(created.daysTo(QDate(2024, 12, 31))) + 1));

    QString mail;
    if (person && r.percent(50))
        mail = QStringLiteral("%1%2@gmail.com").arg(QStringLiteral("user"), digits(r, 5));
    else if (!person && r.percent(75)) {
        // Box and suffix are drawn in statements of their own, before the address is put together.
        // Without a suffix the domain is the bare romanisation, with 12 it is for example
        // yonghong12.
        const QString box = r.percent(50) ? QStringLiteral("service") : QStringLiteral("sales");
        const QString suffix = r.percent(40) ? QString::number(r.between(1, 99)) : QString();
        mail = QStringLiteral("%1@%2%3.com.tw").arg(box, roman, suffix);
    }

    // A company's limit is a multiple of 10000, from 50000 up; 5 drawn gives 50000. BILL_UPPER
    // below is half of it.
    const double creditLimit = person ? 0.0 : 10000.0 * r.between(5, 300);
    // Gives 0, or an amount of at least 100: 12 hundreds and 34 give 1234. It holds r by
    // reference, so its draws advance the generator's own stream.
    auto amount = [&r](int percentNonZero, int maxHundreds) {
        if (!r.percent(percentNonZero))
            return 0.0;
        // A separate statement, so that the hundreds are drawn before the rest.
        const double hundreds = 100.0 * r.between(1, maxHundreds);
        return hundreds + r.below(100);
    };

    // Cells carry no names: a value's place in the row is its only tie to customerColumns(), so a
    // cell added or moved here needs the same change there. Each cell is pushed in its own
    // statement, which also fixes the order of the draws.
    Row row;
    row.reserve(customerColumns().size());
    row.push_back(r.percent(25) ? Value(QStringLiteral("N")) : Value());      // SELECT_YN: nobody chosen yet
    row.push_back(r.percent(5) ? Value(text(r.pick(kShortMemos))) : Value()); // SMEMO2
    row.push_back(id);
    row.push_back(name);
    row.push_back(shortName);
    row.push_back(person ? Value() : Value(name)); // INVO_HEAD
    // Id and name come from the same entry, so the two cells always agree; the sales person's
    // cells below work alike.
    row.push_back(QLatin1String(cls.id));
    row.push_back(text(cls.name));
    row.push_back(person ? Value() : Value(boss));
    row.push_back(person ? mobile() : phone(corp.area));
    row.push_back(!person && r.percent(40) ? Value(phone(corp.area)) : Value());
    row.push_back(mail.isEmpty() ? Value() : Value(mail));
    row.push_back(!person && r.percent(70) ? Value(phone(corp.area)) : Value()); // FAX
    row.push_back(person ? Value() : Value(taxNumber(r.below(10000000))));
    row.push_back(person ? Value() : Value(bill.postalCode + bill.text)); // BUSINESS_ADD
    row.push_back(corp.postalCode.left(3)); // MAIL_NUM: the district part of the 3+3 code
    row.push_back(corp.text);
    // Draws a whole new address, so the warehouse can lie in another district than the company.
    row.push_back(!person && r.percent(30) ? Value(address().text) : Value()); // FREI_ADD: a warehouse
    row.push_back(bill.postalCode + bill.text);
    row.push_back(contact);
    row.push_back(person ? Value() : Value(phone(corp.area, true)));
    row.push_back(r.percent(70) ? Value(mobile()) : Value());
    row.push_back(QLatin1String(sales.id));
    row.push_back(text(sales.name));
    row.push_back(r.percent(20) ? 0.02 : 0.0); // CASH_DISCOUNT
    row.push_back(person ? QStringLiteral("免稅") : QStringLiteral("應稅"));
    // Bank code and a four-digit branch number without a separator: 004 and 123 give 0040123.
    row.push_back(hasBank ? Value(QLatin1String(bank.code) +
                                  QStringLiteral("%1").arg(r.between(1, 999), 4, 10, QLatin1Char('0')))
                          : Value());
    row.push_back(hasBank ? Value(text(bank.name) + text(r.pick(kBranches))) : Value());
    row.push_back(creditLimit);             // ACC_UPPER
    row.push_back(creditLimit / 2);         // BILL_UPPER
    row.push_back(amount(30, 800));         // BEFORE_NOTREC
    row.push_back(amount(5, 100));          // BEFORE_ADVREC
    row.push_back(amount(40, 1500));        // NOTREC
    row.push_back(amount(5, 50));           // ADVREC
    row.push_back(amount(15, 600));         // NOT_PAYBILL
    row.push_back(text(r.pick(kPayment)));  // REC_KIND
    row.push_back(text(r.pick(kDelivery))); // FRI_KIND
    row.push_back(person ? QStringLiteral("現結") : QStringLiteral("月結"));
    // The plain 0 and the int array make this an integer cell, as for REC_DAY below; 0.0 would
    // store a float.
    row.push_back(person ? 0 : r.pick(std::array{20, 25, 31})); // CLOSE_ACCDATE
    row.push_back(person ? 0 : r.pick(std::array{30, 60, 90})); // REC_DAY
    row.push_back(stopped ? QStringLiteral("停用") : QStringLiteral("正常"));
    // The sum is an int and is cast back to char before it becomes text: a draw of 1 gives B.
    row.push_back(QString(QLatin1Char(char('A' + r.below(3))))); // PRICE_FLAG
    // Stored as text, as is the change date below, whereas LAST_ORDER_DATE holds a real date.
    row.push_back(textDate(created));
    row.push_back(r.percent(10) ? Value(text(r.pick(kRemarks))) : Value());
    row.push_back(textDate(changed));
    row.push_back(text(r.pick(kChangedBy)));
    row.push_back(text(r.pick(kFreight)));
    // 1.0 fills three of the five slots, so most picks give no reduction.
    row.push_back(r.pick(std::array{1.0, 1.0, 1.0, 0.95, 0.9})); // U_DIS
    // Row 50 picks from numbers up to 49, so a branch refers to a customer with a lower number. On
    // row 1 the upper bound would be 0, and qMax() raises it to 1 to keep the range valid.
    row.push_back(!person && r.percent(5) ? Value(QStringLiteral("C%1").arg(
                                                r.between(1, qMax(1, m_number - 1)), 6, 10, QLatin1Char('0')))
                                          : Value()); // HEAD_NO: a branch names its head office
    row.push_back(QStringLiteral("1123"));            // ACC_ID
    row.push_back(QStringLiteral("2131"));            // ACC_ADVPR
    row.push_back(QStringLiteral("1121"));            // ACC_BILL
    row.push_back(r.percent(8) ? Value(text(r.pick(kLongMemos))) : Value());          // SMEMO1
    row.push_back(r.percent(30) ? Value(QString::number(r.between(1, 6))) : Value()); // TRAN_TYPEWEEK
    // The day is picked as a number but stored as text, like the cell before it.
    row.push_back(r.percent(20) ? Value(QString::number(r.pick(std::array{5, 10, 15, 25}))) : Value());
    row.push_back(r.percent(15)
                      ? Value(QStringLiteral("T-%1").arg(r.between(1, 9999), 4, 10, QLatin1Char('0')))
                      : Value()); // CUST_ID2: the number in the old system
    row.push_back(id);            // CUST_IDAC
    // Converted to double so that both cases give a float cell.
    row.push_back(person ? 0.0 : double(r.pick(std::array{30, 45, 60})));
    row.push_back(QStringLiteral("1111"));                                         // ACC_CASH
    row.push_back(QStringLiteral("2194"));                                         // ACC_TAX
    row.push_back(QStringLiteral("4111"));                                         // ACC_SALIN
    row.push_back(QStringLiteral("4191"));                                         // ACC_SALBK
    row.push_back(r.percent(50) ? Value(QStringLiteral("4192")) : Value());        // ACC_DIS
    row.push_back(Value());                                                        // ACC_D
    row.push_back(person ? Value() : Value(roman.toUpper()));                      // CHRCODE
    // Lies 0 to 399 days after the change date, so it can fall past the end of 2024: a change on
    // 2024-12-31 allows dates up to 2026-02-03.
    row.push_back(r.percent(85) ? Value(changed.addDays(r.below(400))) : Value()); // LAST_ORDER_DATE
    row.push_back(r.below(500));                                                   // ORDER_COUNT
    return row;
}

} // namespace demodb
