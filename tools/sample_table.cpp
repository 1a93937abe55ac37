// The sample table's fields and records. Everything here is invented; the
// records include a blank date, a leap day, empty notes, zero quantities and
// one deleted record, so that each of them can be seen in the editor.
#include "tools/sample_table.h"

std::vector<DbfFieldSpec> SampleTableFields() {
  return {
      {"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0},  {"QTY", 'N', 5, 0},   {"PRICE", 'N', 9, 2},
      {"BORN", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0}, {"NOTE", 'C', 40, 0},
  };
}

DbfDate SampleTableDate() { return {2024, 3, 15}; }

std::vector<DbfRecordSpec> SampleTableRows() {
  constexpr char Present = ' ';
  constexpr char Deleted = '*';
  return {
      {Present, {"Anna Lindqvist", "Uppsala", "12", "149.90", "19840317", "T", "Prefers delivery before noon"}},
      {Present, {"Bruno Ferreira", "Porto", "3", "1250.00", "19761102", "T", "Invoice quarterly"}},
      {Present, {"Chen Wei", "Shanghai", "48", "19.95", "19910625", "T", ""}},
      {Present, {"Dagmar Novak", "Brno", "0", "0.00", "19650809", "F", "Account closed at customer's request"}},
      {Present, {"Emeka Obi", "Lagos", "150", "7.25", "19880130", "T", "Bulk order, pallet shipping"}},
      {Present, {"Fiona MacLeod", "Inverness", "7", "325.40", "19790514", "T", "Ask for Mr. Grant at reception"}},
      {Present, {"Gustavo Ruiz", "Valencia", "21", "88.00", "19930221", "T", ""}},
      {Present, {"Hana Sato", "Sapporo", "5", "2399.99", "19701228", "T", "Fragile: glass panels"}},
      {Present, {"Ivan Petrov", "Kazan", "60", "12.50", "19820704", "F", "Moved, new address pending"}},
      {Present, {"Julia Becker", "Freiburg", "14", "59.00", "19990911", "T", "Student discount 10%"}},
      {Present, {"Kofi Mensah", "Accra", "2", "4800.00", "19680316", "T", "Pays by bank transfer"}},
      {Present, {"Lucia Romano", "Bologna", "33", "27.80", "19870419", "T", ""}},
      {Present, {"Marek Kowalski", "Gdansk", "9", "640.00", "", "T", "Date of birth not given"}},
      {Present, {"Nadia Haddad", "Beirut", "18", "145.00", "19950107", "T", "Call before delivery"}},
      {Present, {"Olaf Hansen", "Bergen", "1", "15999.00", "19600822", "F", "Retired, keep on the mailing list"}},
      {Present, {"Priya Raman", "Chennai", "75", "3.60", "19970530", "T", ""}},
      {Deleted, {"Quentin Moreau", "Lyon", "11", "210.00", "19831013", "T", "Duplicate entry"}},
      {Present, {"Rosa Jimenez", "Sevilla", "26", "44.10", "19890602", "T", ""}},
      {Present, {"Stefan Kraus", "Graz", "4", "1875.50", "19720918", "T", "Standing order every March"}},
      {Present, {"Tamar Cohen", "Haifa", "40", "16.00", "19940315", "T", ""}},
      {Present, {"Umar Farouk", "Kano", "8", "530.75", "19810227", "F", "Credit limit reached"}},
      {Present, {"Vera Sokolova", "Novosibirsk", "13", "72.30", "19860811", "T", ""}},
      {Present, {"Willem de Vries", "Utrecht", "19", "260.00", "19771124", "T", "Prefers e-mail to post"}},
      {Present, {"Xavier Dubois", "Geneva", "6", "1120.00", "19690403", "T", ""}},
      {Present, {"Yasmin Aziz", "Cairo", "52", "9.99", "19980719", "T", "Gift wrapping on every order"}},
      {Present, {"Zoltan Varga", "Debrecen", "10", "385.00", "19740206", "T", ""}},
      {Present, {"Agnes Muller", "Basel", "23", "63.40", "19920920", "T", "Second address in Zurich"}},
      {Present, {"Bjorn Eriksson", "Malmo", "0", "0.00", "19660512", "F", "No orders since 2019"}},
      {Present, {"Carmen Ortega", "Zaragoza", "31", "38.00", "19900128", "T", ""}},
      {Present, {"Dmitri Volkov", "Samara", "17", "449.00", "19800815", "T", "Speaks German and Russian"}},
      {Present, {"Elif Yilmaz", "Izmir", "44", "21.75", "19961003", "T", ""}},
      {Present, {"Filip Horvat", "Split", "2", "2950.00", "19710619", "T", "Boat parts, ships by sea"}},
      {Present, {"Greta Jansen", "Antwerp", "27", "54.20", "19850301", "T", ""}},
      {Present, {"Hugo Lambert", "Liege", "12", "178.60", "19780707", "T", "Pays cash on delivery"}},
      {Present, {"Ingrid Berg", "Tromso", "66", "11.00", "20000229", "T", "Born on a leap day"}},
      {Present, {"Jonas Petersen", "Aarhus", "8", "799.00", "19751216", "T", ""}},
  };
}
