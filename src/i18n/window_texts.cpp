// The interface texts of every window, as a plain table: for each language-file key the
// elements it sets and its built-in Czech default. The tables keep the order in which each
// window applies its keys.

#include "i18n/window_texts.h"

#include <QByteArray>

namespace ru4::i18n {
namespace {

using T = TextTarget;

// A tool window's title: its own name, then the program's, so that a task bar tells the
// windows apart ("Pravopis — RU4 0.873").
constexpr char kTitleSuffix[] = " — RU4 0.873";

// ---------------------------------------------------------------------------------------------
// Main window TForm1
// ---------------------------------------------------------------------------------------------
constexpr T mSoubor[] = {{"Soubor1"}};
// Each T array lists the elements that one key sets, found by objectName under the window's root.
// The arrays beginning with "m" are used by kMain.
constexpr T mKonvert[] = {{"Konvert1"}};
constexpr T mToansi[] = {{"oAnsi1"}};
constexpr T mToutf8[] = {{"oUTF81"}};
constexpr T mToutf16[] = {{"oUTF161"}};
// One key with three elements: every listed objectName gets the same text, so a menu item and its
// toolbar button always read alike.
constexpr T mNoveokno[] = {{"Noveokno1"}, {"NoveOkno2"}, {"NewBtn"}};
// Four targets. applyWindowTexts() skips any the window lacks, so listing an element that is
// absent has no effect.
constexpr T mOtevrit[] = {{"Otevrit1"}, {"Otevrit2"}, {"Otevrit3"}, {"OpenBtn"}};
constexpr T mKnihovna[] = {{"Knihovna1"}};
constexpr T mOtevritSlozky[] = {{"Otevritslozkyzjednohosouboru1"}};
constexpr T mUlozit[] = {{"Ulozit1"}, {"SaveBtn"}};
constexpr T mUlozitjako[] = {{"Ulozitjako1"}};
constexpr T mUlozitjestejinam[] = {{"Ulozitjestejinam1"}};
constexpr T mDobmp[] = {{"DoBMP1"}};
constexpr T mUlozitSlozky[] = {{"Ulozitslozkyjakojedensoubor1"}};
constexpr T mUlozitoznacene[] = {{"Ulozitoznacene1"}};
// Lookup is by exact objectName, so the lower-case "tisk1" must match the element's name as
// written.
constexpr T mTisk[] = {{"tisk1"}, {"PrintBtn"}};
constexpr T mNajitsoubor[] = {{"Najitsoubor1"}};
constexpr T mNastavenitisku[] = {{"Nastavenitisku1"}};
// The second target has index -1 and a third field " 50%". By the same rule as the window titles
// below, that element shows the key's text followed by " 50%", which with the default is "náhled
// 50%".
constexpr T mNahled[] = {{"Nahled1"}, {"nahled501", -1, " 50%"}};
constexpr T mDowordu[] = {{"Dowordu1"}};
constexpr T mDohtml[] = {{"DoHTML1"}};
constexpr T mDoopen[] = {{"DoOpenOffice1"}};
constexpr T mKonec[] = {{"Konec1"}};
constexpr T mUpravy[] = {{"Upravy1"}};
constexpr T mZpet[] = {{"Zpet1"}, {"UndoBtn"}};
constexpr T mOdvolatzpet[] = {{"Odvolatzpet1"}, {"RedoBtn"}};
constexpr T mVsechnavelka[] = {{"Vsechnavelka1"}};
constexpr T mVsechnamala[] = {{"Vsechnamala1"}};
constexpr T mUtf8[] = {{"UTF81"}};
constexpr T mAnsi[] = {{"Ansi1"}};
constexpr T mVyjmout[] = {{"Vyjmout1"}, {"CutBtn"}};
constexpr T mKopirovat[] = {{"Kopirovat1"}, {"CopyBtn"}};
constexpr T mVlozit[] = {{"Vlozit1"}, {"PasteBtn"}};
constexpr T mVlozitspecial[] = {{"Vlozitspecial1"}};
constexpr T mOznacitvse[] = {{"Oznacitvse1"}};
constexpr T mVymazat[] = {{"Vymazat1"}};
constexpr T mVycistit[] = {{"Vycistit1"}};
constexpr T mDatum[] = {{"Datum1"}};
constexpr T mNajit[] = {{"Najit1"}, {"FindBtn"}};
constexpr T mNajitdalsi[] = {{"Najitdalsi1"}};
constexpr T mNahradit[] = {{"Nahradit1"}};
constexpr T mFormat[] = {{"Format1"}};
constexpr T mPismo[] = {{"Pismo1"}};
constexpr T mPara[] = {{"Paragraph1"}};
constexpr T mPravopis[] = {{"Pravopis1"}};
constexpr T mKontrolaslova[] = {{"Kontrolaslov2"}};
constexpr T mZarovnat[] = {{"Zarovnat1"}};
constexpr T mVlevo[] = {{"Vlevo1"}, {"LeftBtn"}};
constexpr T mCentralizovat[] = {{"Centralizovat1"}, {"CenterBtn"}};
constexpr T mVpravo[] = {{"Vpravo1"}, {"RightBtn"}};
constexpr T mPridat[] = {{"Pridat1"}};
constexpr T mObjekt[] = {{"Objekt1"}};
constexpr T mTabulka[] = {{"tabulka1"}};
constexpr T mObrazek[] = {{"Obrazek1"}};
constexpr T mInfoobjektu[] = {{"Infooobjektu1"}};
constexpr T mOkna[] = {{"Okna1"}};
constexpr T mZavrit[] = {{"Zavrit1"}, {"Zavrit2"}};
constexpr T mZavritvse[] = {{"Zavritvse1"}, {"Zavritvse2"}};
constexpr T mPocetlistu[] = {{"Pocetlistu1"}, {"Pocetlistu2"}};
constexpr T mNapoveda[] = {{"Napoveda1"}};
constexpr T mOprogramu[] = {{"Oprogramu1"}};
constexpr T mNovaverze[] = {{"Novaverze1"}};
// One button each; no menu item shares these keys.
constexpr T mTucnepismo[] = {{"BoldBtn"}};
constexpr T mKurziva[] = {{"ItalicBtn"}};
constexpr T mPodtrzene[] = {{"UnderlineBtn"}};
constexpr T mBarva[] = {{"ColorBtn"}};
constexpr T mBarvapozadi[] = {{"BackgroundBtn"}};
constexpr T mHorniindex[] = {{"SuperscriptBtn"}};
constexpr T mDolniindex[] = {{"SubscriptBtn"}};
constexpr T mOdrazky[] = {{"BulletsBtn"}};
constexpr T mJazyky[] = {{"Jazyky1"}};
// The items of the language menu are also taken from the language file, so a translation can
// rename them.
constexpr T mCesky[] = {{"cesky1"}};
constexpr T mSlovensky[] = {{"slovensky1"}};
constexpr T mAnglicky[] = {{"Anglicky1"}};
constexpr T mNastaveni[] = {{"Nastaveni1"}};
// "panel1", "panel2" and "nastaveni" share the default "nastavení" but are separate keys, so a
// translation can give the three elements different texts.
constexpr T mPanel1[] = {{"Panel11"}};
constexpr T mPanel2[] = {{"Panel21"}};
constexpr T mPocetslov[] = {{"Pocetslov1"}};
constexpr T mTabulatory[] = {{"tabulatory1"}};
constexpr T mPridatznak[] = {{"Pridatznak1"}};
constexpr T mPocetznaku[] = {{"Pocetznaku1"}};
constexpr T mZobrazinfo[] = {{"Zobrazinfo1"}};
constexpr T mSifrovat[] = {{"Sifrovatulozenysoubor1"}};
constexpr T mSpecialni[] = {{"Specialni1"}};
constexpr T mKalkulacka[] = {{"Kalkulacka1"}};
constexpr T mNasprog[] = {{"Nastaveniprogramu1"}};
// Key "pridatjazyk" sets "Pridat2", while "pridat" above sets "Pridat1"; they are two keys with
// the same default "přidat".
constexpr T mPridatjazyk[] = {{"Pridat2"}};

// applyWindowTexts() sets the elements in this order, and buildList() adds the keys in this order.
// Some keys are written in mixed case. buildList() and findLanguageKey() ignore case, so a file
// entry "otevritslozkyzjednohosouboru" is matched to "Otevritslozkyzjednohosouboru".
constexpr TextKey kMain[] = {
    {"soubor", "soubor", mSoubor},
    {"konvert", "konvertování textu", mKonvert},
    {"toansi", "do ansi", mToansi},
    {"toutf8", "do utf-8", mToutf8},
    {"toutf16", "do utf-16", mToutf16},
    {"noveokno", "nové okno", mNoveokno},
    {"otevrit", "otevřít", mOtevrit},
    {"knihovna", "knihkupectví", mKnihovna},
    {"Otevritslozkyzjednohosouboru", "otevřít složky z jednoho souboru", mOtevritSlozky},
    {"ulozit", "uložit", mUlozit},
    {"ulozitjako", "uložit jako", mUlozitjako},
    {"ulozitjestejinam", "uložit ještě jinam", mUlozitjestejinam},
    {"dobmp", "uložit jako bmp", mDobmp},
    {"Ulozitslozkyjakojedensoubor", "uložit složky jako jeden soubor", mUlozitSlozky},
    {"ulozitoznacene", "uložit označené", mUlozitoznacene},
    {"tisk", "tisk", mTisk},
    {"najitsoubor", "najít soubor", mNajitsoubor},
    {"nastavenitisku", "nastavení tisku", mNastavenitisku},
    {"nahled", "náhled", mNahled},
    {"dowordu", "do wordu", mDowordu},
    {"dohtml", "do html", mDohtml},
    {"doopen", "do openoffice", mDoopen},
    {"konec", "konec", mKonec},
    {"upravy", "úpravy", mUpravy},
    {"zpet", "zpět", mZpet},
    {"odvolatzpet", "odvolat zpět", mOdvolatzpet},
    {"vsechnavelka", "všechny velká", mVsechnavelka},
    {"vsechnamala", "všechna malá", mVsechnamala},
    {"utf8", "UTF-8", mUtf8},
    {"ansi", "ansi", mAnsi},
    {"vyjmout", "vyjmout", mVyjmout},
    {"kopirovat", "Kopírovat", mKopirovat},
    {"vlozit", "vložit", mVlozit},
    {"vlozitspecial", "vložit speciál", mVlozitspecial},
    {"oznacitvse", "označit vše", mOznacitvse},
    {"vymazat", "vymazat", mVymazat},
    {"vycistit", "vyčistit", mVycistit},
    {"datum", "datum", mDatum},
    {"najit", "najít", mNajit},
    {"najitdalsi", "najít další", mNajitdalsi},
    {"nahradit", "nahradit", mNahradit},
    {"format", "formát", mFormat},
    {"pismo", "písmo", mPismo},
    {"para", "para", mPara},
    {"Kontrolapravopisu", "kontrola pravopisu", mPravopis},
    {"kontrolaslova", "kontrola slova", mKontrolaslova},
    {"zarovnat", "zarovnat", mZarovnat},
    {"vlevo", "vlevo", mVlevo},
    {"centralizovat", "centralizovat", mCentralizovat},
    {"vpravo", "vpravo", mVpravo},
    {"pridat", "přidat", mPridat},
    {"objekt", "objekt", mObjekt},
    {"tabulka", "tabulka", mTabulka},
    {"obrazek", "obrázek", mObrazek},
    {"infoobjektu", "informace o objektu", mInfoobjektu},
    {"okna", "okna", mOkna},
    {"zavrit", "zavřít", mZavrit},
    {"zavritvse", "zavřít vše", mZavritvse},
    {"pocetlistu", "počet listů", mPocetlistu},
    {"napoveda", "nápověda", mNapoveda},
    {"oprogramu", "O programu", mOprogramu},
    {"novaverze", "nová verze", mNovaverze},
    {"tucnepismo", "tučné písmo", mTucnepismo},
    {"kurziva", "kurziva", mKurziva},
    {"podtrzene", "podtržené", mPodtrzene},
    {"barva", "barva", mBarva},
    {"barvapozadi", "barva pozadí", mBarvapozadi},
    {"horniindex", "horní index", mHorniindex},
    {"dolniindex", "dolní index", mDolniindex},
    {"odrazky", "odrážky", mOdrazky},
    {"jazyky", "jazyky", mJazyky},
    {"cesky", "česky", mCesky},
    {"slovensky", "slovensky", mSlovensky},
    {"anglicky", "english", mAnglicky},
    {"pridatjazyk", "přidat", mPridatjazyk},
    {"nastaveni", "nastavení", mNastaveni},
    {"panel1", "nastavení", mPanel1},
    {"panel2", "nastavení", mPanel2},
    {"pocetslov", "počet slov", mPocetslov},
    {"tabulatory", "tabulátory", mTabulatory},
    {"pridatznak", "přidat znak", mPridatznak},
    {"pocetznaku", "počet znaků", mPocetznaku},
    {"zobrazinfo", "zobrazit informace o textu", mZobrazinfo},
    {"Sifrovatulozenysoubor", "šifrovat uložený soubor", mSifrovat},
    {"specialni", "speciální", mSpecialni},
    {"kalkulacka", "kalkulačka", mKalkulacka},
    {"nasprog", "nastavení programu", mNasprog},
};

// ---------------------------------------------------------------------------------------------
// File encryption tool TForm2
// ---------------------------------------------------------------------------------------------
constexpr T eOtevrit[] = {{"Prochazet1"}};
constexpr T eUlozit[] = {{"Prochazet2"}};
constexpr T eHeslo[] = {{"Label3"}};
constexpr T eZasifrovat[] = {{"sifrovatTl"}};
constexpr T eDesifrovat[] = {{"DesifTl"}};
constexpr T eOtocit[] = {{"OtocTl"}};
constexpr T eUkazatHeslo[] = {{"UkazatHeslo"}};
constexpr T eHesloZnovu[] = {{"Label4"}};
// Only this check box's label comes from NASTAVENI. The warning "staryformatvarovani" is kept in
// section SIFROVANI and read when it is shown.
constexpr T eStaryFormat[] = {{"StaryFormat"}};
constexpr T eZastavit[] = {{"StopTl"}};

// With index -1 and kTitleSuffix, the window's own title becomes the key's text followed by the
// suffix, so the default gives "Šifrování" followed by kTitleSuffix.
constexpr T titleEncryption[] = {{"Form2", -1, kTitleSuffix}};
// "otevrit" and "ulozit" are also main-window keys in the same section. One value in the file
// therefore sets the elements of both windows, and buildList() keeps only the main window's entry.
constexpr TextKey kEncryption[] = {
    {"otevrit", "otevřít", eOtevrit},
    {"ulozit", "uložit", eUlozit},
    {"sifrovaciheslo", "šifrovací heslo", eHeslo},
    {"zasifrovat", "zašifrovat", eZasifrovat},
    {"desifrovat", "dešifrovat", eDesifrovat},
    {"otocit", "otočit", eOtocit},
    {"ukazatheslo", "ukázat heslo", eUkazatHeslo},
    {"hesloznovu", "heslo znovu", eHesloZnovu},
    {"staryformat", "starý formát", eStaryFormat},
    {"zastavit", "zastavit", eZastavit},
    {"titulsifrovani", "Šifrování", titleEncryption},
};

// ---------------------------------------------------------------------------------------------
// System utilities panel TForm3: each group is a button opening a pop-up menu of its items
// ---------------------------------------------------------------------------------------------
constexpr T uWin[] = {{"Button1"}};
// Names such as "Button1" recur in several windows. That causes no clash, because each window's
// keys are looked up only under its own root.
constexpr T uWin1[] = {{"Vypnoutwin1"}};
constexpr T uWin2[] = {{"Odhlasit1"}};
constexpr T uWin3[] = {{"Cas1"}};
constexpr T uPoc[] = {{"Button2"}};
// "Vypnout1" and "Vypnout2" are distinct elements in different pop-up menus, set by the keys
// "poc1" and "spo2".
constexpr T uPoc1[] = {{"Vypnout1"}};
constexpr T uPoc2[] = {{"Restartova1"}};
constexpr T uPoc3[] = {{"Uspat1"}};
constexpr T uMon[] = {{"Button3"}};
constexpr T uMon1[] = {{"Vypnoutmonitor1"}};
constexpr T uMon2[] = {{"Monitordostandby1"}};
constexpr T uMon3[] = {{"Zapnutimonitoru1"}};
constexpr T uSpo[] = {{"Button4"}};
constexpr T uSpo1[] = {{"Zapnout1"}};
constexpr T uSpo2[] = {{"Vypnout2"}};
constexpr T uPro[] = {{"Button5"}};
constexpr T uPro1[] = {{"Zapnoutpristartu1"}};
constexpr T uPro2[] = {{"Vypnoutpristartu1"}};
constexpr T uMys[] = {{"Button6"}};
constexpr T uMys1[] = {{"Levak1"}};
constexpr T uMys2[] = {{"Pravak1"}};

constexpr T titleSystemUtilities[] = {{"Form3", -1, kTitleSuffix}};
// Each group's key comes before its items' keys, for example "win" before "win1" to "win3". A
// group's button is therefore set before the items of its pop-up menu.
constexpr TextKey kSystemUtilities[] = {
    {"win", "systém", uWin},
    {"win1", "vypnout počítač", uWin1},
    {"win2", "odhlásit", uWin2},
    {"win3", "čas od zapnutí", uWin3},
    {"poc", "počítač", uPoc},
    {"poc1", "vypnout", uPoc1},
    {"poc2", "restartovat", uPoc2},
    {"poc3", "uspat", uPoc3},
    {"mon", "monitor", uMon},
    {"mon1", "vypnout monitor", uMon1},
    {"mon2", "monitor do standby", uMon2},
    {"mon3", "zapnout monitor", uMon3},
    {"spo", "spořič", uSpo},
    {"spo1", "zapnout", uSpo1},
    {"spo2", "vypnout", uSpo2},
    {"pro", "program", uPro},
    {"pro1", "spouštět po přihlášení", uPro1},
    {"pro2", "nespouštět po přihlášení", uPro2},
    {"mys", "myš", uMys},
    {"mys1", "levák", uMys1},
    {"mys2", "pravák", uMys2},
    {"titulsystem", "Systémové nástroje", titleSystemUtilities},
};

// ---------------------------------------------------------------------------------------------
// Word check TForm4
// ---------------------------------------------------------------------------------------------
constexpr T wAdd[] = {{"Button1"}};
// "najitdalsi" is shared with the main window and the spelling checker, so a translation gives the
// same text in all three.
constexpr T wNajitdalsi[] = {{"Button2"}};
constexpr T wChange[] = {{"Button3"}};
constexpr T wAddall[] = {{"Button4"}};

constexpr T titleWordCheck[] = {{"Form4", -1, kTitleSuffix}};
// buildList() reaches this table before kSpelling, so the entries that languageKeys() holds for
// "change" and "addall" come from here.
constexpr TextKey kWordCheck[] = {
    {"add", "přidat", wAdd},
    {"najitdalsi", "najít další", wNajitdalsi},
    {"change", "vyměnit", wChange},
    {"addall", "přidat vše", wAddall},
    {"titulkontrolaslov", "Kontrola slov", titleWordCheck},
};

// ---------------------------------------------------------------------------------------------
// Online library TForm5
// ---------------------------------------------------------------------------------------------
constexpr T lLogin[] = {{"Button1"}};
constexpr T lRegistrace[] = {{"Button2"}};
constexpr T lPridatspisovatele[] = {{"Button3"}};
constexpr T lPridatstyl[] = {{"Button4"}};
constexpr T lPridatdilo[] = {{"Button5"}};
// setElementText() puts the text into an edit box as its contents. "Edit2" therefore starts out
// holding "spisovatel" as actual text.
constexpr T lSpisovatel[] = {{"Edit2"}};
constexpr T lStyl[] = {{"Edit3"}};
constexpr T lJmenodila[] = {{"Edit4"}};
constexpr T lStorno[] = {{"Storno1"}};

// The title is found only if the window's objectName is exactly "TForm5", unlike the "FormN" names
// of the other windows.
constexpr T titleOnlineLibrary[] = {{"TForm5", -1, kTitleSuffix}};
// "storno" here is the first of five tables to use it, the others being the font dialog, the
// search dialogs and both questions. All five read one value, and buildList() keeps this entry.
constexpr TextKey kOnlineLibrary[] = {
    {"login", "přihlásit", lLogin},
    {"registrace", "registrace", lRegistrace},
    {"pridatspisovatele", "přidat spisovatele", lPridatspisovatele},
    {"pridatstyl", "přidat styl", lPridatstyl},
    {"pridatdilo", "přidat dílo", lPridatdilo},
    {"spisovatel", "spisovatel", lSpisovatel},
    {"styl", "styl", lStyl},
    {"jmenodila", "jméno díla", lJmenodila},
    {"titulknihovna", "Knihovna", titleOnlineLibrary},
    {"storno", "Storno", lStorno},
};

// ---------------------------------------------------------------------------------------------
// Print preview TForm6 and its pop-up menu
// ---------------------------------------------------------------------------------------------
constexpr T pVrade[] = {{"Label1"}};
// The label numbers do not follow key order; for example "velmod" sets Label6 and "zobrazit" sets
// Label5. Each key names its own label, so the two orders are independent.
constexpr T pVesloupci[] = {{"Label2"}};
constexpr T pStin[] = {{"Label3"}};
constexpr T pVelikost[] = {{"Label4"}};
constexpr T pVertikal[] = {{"Label7"}};
constexpr T pHorizontal[] = {{"Label8"}};
constexpr T pVelmod[] = {{"Label6"}};
constexpr T pZobrazit[] = {{"Label5"}};
// In this window "ulozitjako" sets a button, while the main window's key of the same name sets a
// menu item; both read one value.
constexpr T pUlozitjako[] = {{"Button1"}};
constexpr T pOznaceneObrazek[] = {{"Ulozitoznacenejakoobrazek1"}};
constexpr T pVseObrazek[] = {{"Ulozitvsejakoobrazek1"}};
constexpr T pOznacenePdf[] = {{"UlozitoznacenyjakoPDF1"}};
constexpr T pVsePdf[] = {{"UlozitvsejakoPDF2"}};
constexpr T pPdf[] = {{"PDF1"}};

constexpr T titlePrintPreview[] = {{"Form6", -1, kTitleSuffix}};
// "velikost" here and in the file finder is one key, so a single value labels both the preview's
// size label and the finder's size column.
constexpr TextKey kPrintPreview[] = {
    {"vrade", "v řadě", pVrade},
    {"vesloupci", "ve sloupci", pVesloupci},
    {"stin", "stín", pStin},
    {"velikost", "velikost", pVelikost},
    {"vertikal", "vertikálně", pVertikal},
    {"horizontal", "horizontálně", pHorizontal},
    {"velmod", "velikostní mód", pVelmod},
    {"zobrazit", "zobrazení", pZobrazit},
    {"ulozitjako", "uložit jako", pUlozitjako},
    {"Ulozitoznacenejakoobrazek", "Uložit označené jako obrázek", pOznaceneObrazek},
    {"Ulozitvsejakoobrazek", "uložit vše jako obrázek", pVseObrazek},
    {"Ulozitoznacenejakopdf", "uložit označené jako PDF", pOznacenePdf},
    {"Ulozitvsejakopdf", "uložit vše jako PDF", pVsePdf},
    {"pdf", "obrázek do PDF", pPdf},
    {"titulnahled", "Náhled", titlePrintPreview},
};

// ---------------------------------------------------------------------------------------------
// File finder TForm7
// ---------------------------------------------------------------------------------------------
constexpr T fKoncovky[] = {{"Label1"}};
constexpr T fSouborv[] = {{"Label2"}};
constexpr T fMavepi[] = {{"cbCaseInsensitiveSearch"}};
constexpr T fZivup[] = {{"cbDisplayLiveUpdate"}};
constexpr T fPoct[] = {{"cbReadOnly"}};
constexpr T fPosk[] = {{"cbHidden"}};
constexpr T fSys[] = {{"cbSystem"}};
constexpr T fAdresar[] = {{"cbDirectory"}};
constexpr T fArchiv[] = {{"cbArchive"}};
constexpr T fObid[] = {{"cbVolumeID"}};
constexpr T fNormal[] = {{"cbNormal"}};
constexpr T fPospo[] = {{"cbLastChangeAfter"}};
constexpr T fPospre[] = {{"cbLastChangeBefore"}};
constexpr T fMaxvel[] = {{"cbFileSizeMax"}};
constexpr T fMinvel[] = {{"cbFileSizeMin"}};
constexpr T fStart[] = {{"StartBtn"}};
constexpr T fStop[] = {{"StopBtn"}};
constexpr T fVic[] = {{"DetailsBtn"}};
constexpr T fMin[] = {{"DetailsBtnLess"}};  // the details button's text while the filters show
constexpr T fUlozit[] = {{"SaveBtn"}};
// Four keys set one list view: index 0 to 3 selects the column whose title each key sets.
constexpr T fSoubor[] = {{"FileList", 0}};
constexpr T fVelikost[] = {{"FileList", 1}};
constexpr T fCas[] = {{"FileList", 2}};
constexpr T fAtributy[] = {{"FileList", 3}};
constexpr T fVnorene[] = {{"IncludeSubDirectories"}};
constexpr T fVnoreneSkryte[] = {{"IncludeHiddenSubDirs"}};
constexpr T fAtributySouboru[] = {{"AttributesGroup"}};

constexpr T titleFileFinder[] = {{"Form7", -1, kTitleSuffix}};
// "soubor", "ulozit" and "velikost" are shared with other windows. Translating a column title here
// therefore also renames the main window's "soubor" menu.
constexpr TextKey kFileFinder[] = {
    {"koncovky", "koncovky", fKoncovky},
    {"souborv", "soubor v", fSouborv},
    {"mavepi", "malá a velká písmena v hledání", fMavepi},
    {"zivup", "zobrazení živého update", fZivup},
    {"poct", "pouze pro čtení", fPoct},
    {"posk", "pouze skryté", fPosk},
    {"sys", "systém", fSys},
    {"adresar", "adresář", fAdresar},
    {"archiv", "archív", fArchiv},
    {"obid", "objem ID", fObid},
    {"normal", "normální", fNormal},
    {"pospo", "poslední změna po", fPospo},
    {"pospre", "poslední změna před", fPospre},
    {"maxvel", "maximální velikost", fMaxvel},
    {"minvel", "minimální velikost", fMinvel},
    {"start", "start", fStart},
    {"stop", "stop", fStop},
    {"vic", "víc >>", fVic},
    {"min", "míň <<", fMin},
    {"ulozit", "uložit", fUlozit},
    {"soubor", "soubor", fSoubor},
    {"velikost", "velikost", fVelikost},
    {"cas", "čas", fCas},
    {"atributy", "atributy", fAtributy},
    {"vnoreneslozky", "vnořené složky", fVnorene},
    {"vnoreneneviditelneslozky", "vnořené neviditelné složky", fVnoreneSkryte},
    {"atributysouboru", "atributy souboru", fAtributySouboru},
    {"titulhledani", "Hledání souborů", titleFileFinder},
};

// ---------------------------------------------------------------------------------------------
// Spelling checker TForm9
// ---------------------------------------------------------------------------------------------
constexpr T sZacitznova[] = {{"Button1"}};
constexpr T sNajitdalsi[] = {{"Button2"}};
constexpr T sChange[] = {{"Button3"}};
constexpr T sPridat[] = {{"Button4"}};
constexpr T sAddall[] = {{"Button5"}};
constexpr T sKontroladokoncena[] = {{"Label1"}};
constexpr T sSlovnikysystemu[] = {{"CheckBox1"}};

constexpr T titleSpelling[] = {{"Form9", -1, kTitleSuffix}};
// "pridat" is shared with the main window's "Pridat1" menu and with the tab stops dialog's button.
constexpr TextKey kSpelling[] = {
    {"zacitznova", "začít znovu", sZacitznova},
    {"najitdalsi", "najít další", sNajitdalsi},
    {"change", "vyměnit", sChange},
    {"pridat", "přidat", sPridat},
    {"addall", "přidat vše", sAddall},
    {"titulpravopis", "Pravopis", titleSpelling},
    {"kontroladokoncena", "kontrola dokončena", sKontroladokoncena},
    {"slovnikysystemu", "slovníky systému", sSlovnikysystemu},
};

// ---------------------------------------------------------------------------------------------
// Insert table TForm10
// ---------------------------------------------------------------------------------------------
constexpr T tVlozit[] = {{"Button1"}};
constexpr T tPocetsloupcu[] = {{"Label1"}};
constexpr T tPocetradku[] = {{"Label2"}};
constexpr T tSirkatabulky[] = {{"Label3"}};

constexpr T titleInsertTable[] = {{"Form10", -1, kTitleSuffix}};
// "vlozit" is also the main window's paste key. One value sets the paste menu item, its button and
// this dialog's insert button.
constexpr TextKey kInsertTable[] = {
    {"vlozit", "vložit", tVlozit},
    {"pocetsloupcu", "počet sloupců", tPocetsloupcu},
    {"pocetradku", "počet řádků", tPocetradku},
    {"sirkatabulky", "šířka tabulky", tSirkatabulky},
    {"titultabulka", "Tabulka", titleInsertTable},
};

// ---------------------------------------------------------------------------------------------
// Paragraph dialog TParaFormatDlg. "vlevo" and "vpravo" label the indent boxes and also name
// the first two items of the alignment group; "centralizovat" names its third item.
// ---------------------------------------------------------------------------------------------
constexpr T dIndentBox[] = {{"IndentBox"}};
constexpr T dVlevo[] = {{"Label1"}, {"Alignment", 0}};
constexpr T dVpravo[] = {{"Label2"}, {"Alignment", 1}};
constexpr T dPrvni[] = {{"Label3"}};
constexpr T dZarovnat[] = {{"Alignment"}};
constexpr T dCentralizovat[] = {{"Alignment", 2}};
constexpr T dRadkovani[] = {{"SpacingBox"}};
constexpr T dProstorpred[] = {{"Label4"}};
constexpr T dProstorpotom[] = {{"Label5"}};
constexpr T dRozmisteni[] = {{"Label6"}};

// "vlevo", "vpravo", "zarovnat" and "centralizovat" are main-window keys too, so this dialog's
// texts always match the main window's menu items.
constexpr TextKey kParagraphDialog[] = {
    {"IndentBox", "odsazení", dIndentBox},
    {"vlevo", "vlevo", dVlevo},
    {"vpravo", "vpravo", dVpravo},
    {"prvni", "první řádek", dPrvni},
    {"zarovnat", "zarovnat", dZarovnat},
    {"centralizovat", "centralizovat", dCentralizovat},
    {"radkovani", "řádkování", dRadkovani},
    {"prostorpred", "prostor před", dProstorpred},
    {"prostorpotom", "prostor potom", dProstorpotom},
    {"radkoverozmisteni", "řádkové rozmístění", dRozmisteni},
};

// ---------------------------------------------------------------------------------------------
// Tab stops dialog TTabsForm
// ---------------------------------------------------------------------------------------------
constexpr T bPoztab[] = {{"StaticText5"}};
constexpr T bRozmery[] = {{"StaticText4"}};
constexpr T bZarovnat[] = {{"StaticText1"}};
constexpr T bVlevo[] = {{"rbtAlignment1"}};
constexpr T bCentralizovat[] = {{"rbtAlignment2"}};
constexpr T bVpravo[] = {{"rbtAlignment3"}};
constexpr T bPridat[] = {{"Button1"}};
constexpr T bVymazat[] = {{"Button2"}};
constexpr T bVymazatvse[] = {{"Button3"}};

// Every shared key ("zarovnat", "vlevo", "centralizovat", "vpravo", "pridat", "vymazat") is read
// from the main window's entry. Only "poztab", "rozmery" and "vymazatvse" are keys of this dialog
// alone.
constexpr TextKey kTabStopsDialog[] = {
    {"poztab", "pozice tabulátoru", bPoztab},
    {"rozmery", "v jakém rozměru", bRozmery},
    {"zarovnat", "zarovnat", bZarovnat},
    {"vlevo", "vlevo", bVlevo},
    {"centralizovat", "centralizovat", bCentralizovat},
    {"vpravo", "vpravo", bVpravo},
    {"pridat", "přidat", bPridat},
    {"vymazat", "vymazat", bVymazat},
    {"vymazatvse", "vymazatvse", bVymazatvse},
};

// ---------------------------------------------------------------------------------------------
// Character font dialog CharFontDialog
// ---------------------------------------------------------------------------------------------
constexpr T cTitle[] = {{"CharFontDialog"}};
constexpr T cFamily[] = {{"FamilyLabel"}};
constexpr T cStyle[] = {{"StyleLabel"}};
constexpr T cSize[] = {{"SizeLabel"}};
// Indexes 0 to 3 of "StyleBox" name its items in the order regular, italic, bold, bold italic.
constexpr T cRegular[] = {{"StyleBox", 0}};
constexpr T cItalic[] = {{"StyleBox", 1}};
constexpr T cBold[] = {{"StyleBox", 2}};
constexpr T cBoldItalic[] = {{"StyleBox", 3}};
constexpr T cEffects[] = {{"EffectsBox"}};
constexpr T cStrikeOut[] = {{"StrikeOutBox"}};
constexpr T cUnderline[] = {{"UnderlineBox"}};
constexpr T cColor[] = {{"ColorLabel"}};
// Sets item 16 of "ColorBox", which is its seventeenth item.
constexpr T cCustom[] = {{"ColorBox", 16}};
constexpr T cSample[] = {{"SampleGroup"}};
constexpr T cCancel[] = {{"CancelBtn"}};

// In Qt texts "&" marks the mnemonic letter and "&&" shows a literal ampersand. A translation
// should keep one "&" wherever the default has one.
constexpr TextKey kFontDialog[] = {
    {"pismodlg", "Písmo", cTitle},
    {"pismodlgrodina", "&Písmo:", cFamily},
    {"pismodlgrez", "Ř&ez písma:", cStyle},
    {"pismodlgvelikost", "&Velikost:", cSize},
    {"pismodlgobycejne", "Obyčejné", cRegular},
    {"pismodlgkurziva", "Kurzíva", cItalic},
    {"pismodlgtucne", "Tučné", cBold},
    {"pismodlgtucnakurziva", "Tučná kurzíva", cBoldItalic},
    {"pismodlgefekty", "Efekty", cEffects},
    {"pismodlgpreskrtnute", "Př&eškrtnuté", cStrikeOut},
    {"pismodlgpodtrzene", "Po&dtržené", cUnderline},
    {"pismodlgbarva", "&Barva:", cColor},
    {"pismodlgvlastni", "Vlastní barva…", cCustom},
    {"pismodlgukazka", "Ukázka", cSample},
    {"storno", "Storno", cCancel},
};

// ---------------------------------------------------------------------------------------------
// Find and replace dialogs FindDialog, ReplaceDialog
// ---------------------------------------------------------------------------------------------
constexpr T sFindTitle[] = {{"FindDialog"}};
constexpr T sReplaceTitle[] = {{"ReplaceDialog"}};
constexpr T sFindLabel[] = {{"FindLabel"}};
constexpr T sReplaceLabel[] = {{"ReplaceLabel"}};
constexpr T sWholeWord[] = {{"WholeWord"}};
constexpr T sMatchCase[] = {{"MatchCase"}};
constexpr T sDirection[] = {{"Direction"}};
constexpr T sUp[] = {{"Up"}};
constexpr T sDown[] = {{"Down"}};
constexpr T sFindNext[] = {{"FindNext"}};
constexpr T sReplace[] = {{"Replace"}};
constexpr T sReplaceAll[] = {{"ReplaceAll"}};
constexpr T sCancel[] = {{"Cancel"}};

// Find and replace share one table. Elements a dialog lacks are skipped, so applying the table to
// the find dialog sets none of the replace-only texts.
constexpr TextKey kSearchDialogs[] = {
    {"hledatdlg", "Najít", sFindTitle},
    {"nahraditdlg", "Nahradit", sReplaceTitle},
    {"hledatco", "&Najít:", sFindLabel},
    {"nahraditcim", "Nahradit &čím:", sReplaceLabel},
    {"celaslova", "&Celá slova", sWholeWord},
    {"velikostpismen", "&Rozlišovat malá a velká písmena", sMatchCase},
    {"smer", "Směr", sDirection},
    {"nahoru", "Na&horu", sUp},
    {"dolu", "&Dolů", sDown},
    {"hledatdalsi", "Najít &další", sFindNext},
    {"nahraditjeden", "&Nahradit", sReplace},
    {"nahraditvse", "Nahradit &vše", sReplaceAll},
    {"storno", "Storno", sCancel},
};

// ---------------------------------------------------------------------------------------------
// The question before an unsaved document closes
// ---------------------------------------------------------------------------------------------
constexpr T qText[] = {{"CloseQuestion"}};
constexpr T qSave[] = {{"CloseSave"}};
constexpr T qDiscard[] = {{"CloseDiscard"}};
constexpr T qCancel[] = {{"CloseCancel"}};

// The defaults "&Uložit" and "&Neukládat" give the two buttons the mnemonics U and N.
constexpr TextKey kCloseQuestion[] = {
    {"ulozitzmeny", "Uložit změny dokumentu?", qText},
    {"ulozitano", "&Uložit", qSave},
    {"neukladat", "&Neukládat", qDiscard},
    {"storno", "Storno", qCancel},
};

// ---------------------------------------------------------------------------------------------
// The question before a Windows-1250 text that the code page cannot hold is written
// ---------------------------------------------------------------------------------------------
constexpr T eText[] = {{"EncodingQuestion"}};
constexpr T eYes[] = {{"EncodingYes"}};
constexpr T eCancel[] = {{"EncodingCancel"}};

// The cancel button reuses "storno", so it reads the same as the other dialogs' cancel buttons.
constexpr TextKey kEncodingQuestion[] = {
    {"zapsatutf8", "Kódování Windows-1250 neumí uložit všechny znaky dokumentu. Uložit dokument v kódování UTF-8?",
     eText},
    {"ano", "&Ano", eYes},
    {"storno", "Storno", eCancel},
};

// ---------------------------------------------------------------------------------------------
// Character map TForm8 and the calculator: their titles only
// ---------------------------------------------------------------------------------------------
constexpr T titleCharacterMap[] = {{"Form8", -1, kTitleSuffix}};
// Only the title; the character map takes nothing else from the language file.
constexpr TextKey kCharacterMap[] = {
    {"titulznaky", "Znaky", titleCharacterMap},
};
// The calculator's root is named "RxCalculator1", and its title gets kTitleSuffix like the tool
// windows'.
constexpr T titleCalculator[] = {{"RxCalculator1", -1, kTitleSuffix}};
constexpr T calculatorOk[] = {{"OKBtn"}};
// "ok" belongs to this table alone; no other table sets an OK button.
constexpr TextKey kCalculator[] = {
    {"titulkalkulacka", "Kalkulačka", titleCalculator},
    {"ok", "OK", calculatorOk},
};

// ---------------------------------------------------------------------------------------------
// Insert object dialog and the object information dialog
// ---------------------------------------------------------------------------------------------
constexpr T oTitle[] = {{"InsertObjectDialog"}};
constexpr T oCreateNew[] = {{"CreateNew"}};
constexpr T oFromFile[] = {{"CreateFromFile"}};
constexpr T oTypeLabel[] = {{"TypeLabel"}};
// Index 0 of "ObjectTypes" is the picture item and index 1 the text document item, so the items
// must stay in that order.
constexpr T oPicture[] = {{"ObjectTypes", 0}};
constexpr T oText[] = {{"ObjectTypes", 1}};
constexpr T oFileLabel[] = {{"FileLabel"}};
// "prochazet" labels the button. The separate message key "prochazetdlg" is read when that text is
// shown.
constexpr T oBrowse[] = {{"Browse"}};
constexpr T oAsIcon[] = {{"DisplayAsIcon"}};

constexpr TextKey kInsertObject[] = {
    {"objektdlg", "Vložit objekt", oTitle},
    {"objektnovy", "Vytvořit &nový", oCreateNew},
    {"objektzesouboru", "Vytvořit ze &souboru", oFromFile},
    {"objekttyp", "&Typ objektu:", oTypeLabel},
    {"objektobrazek", "Obrázek", oPicture},
    {"objektdokument", "Textový dokument", oText},
    {"objektsoubor", "Sou&bor:", oFileLabel},
    {"prochazet", "&Procházet...", oBrowse},
    {"objektikona", "Zobrazit jako &ikonu", oAsIcon},
};

// "SizeLabel", "OpenBtn" and "SaveBtn" also name elements of other windows. They are searched only
// under this dialog's root.
constexpr T pName[] = {{"NameLabel"}};
constexpr T pKind[] = {{"KindLabel"}};
constexpr T pSize[] = {{"SizeLabel"}};
constexpr T pSource[] = {{"SourceLabel"}};
constexpr T pOpen[] = {{"OpenBtn"}};
constexpr T pSave[] = {{"SaveBtn"}};
constexpr T pClose[] = {{"CloseBtn"}};

// "zavritdlg" is a key of its own, separate from the main window's "zavrit", so this button's
// "&Zavřít" carries its own mnemonic.
constexpr TextKey kObjectProperties[] = {
    {"objektjmeno", "Název:", pName},
    {"objektdruh", "Typ:", pKind},
    {"objektvelikost", "Velikost:", pSize},
    {"objektzdroj", "Zdroj:", pSource},
    {"objektotevrit", "&Otevřít", pOpen},
    {"objektulozitkopii", "&Uložit kopii...", pSave},
    {"zavritdlg", "&Zavřít", pClose},
};

// ---------------------------------------------------------------------------------------------
// Messages shown by the windows, read when shown
// ---------------------------------------------------------------------------------------------
constexpr TextKey kMessageKeys[] = {
    {"pdfulozen", "PDF je uložen a žádný prohlížeč PDF není nastaven. Soubor najdete zde:", {}},
    {"knihovnanenastavena",
     "Není nastaven žádný server knihovny. Zapište jeho adresu do souboru nastavení, do oddílu "
     "[NASTAVENI] jako knihovna=https://adresa.serveru, a otevřete knihovnu znovu. Soubor nastavení:",
     {}},
    {"objektvlastnosti", "Vlastnosti objektu %1", {}},
    {"objektbajtu", "%1 bajtů", {}},
    {"objektpopissouboru",
     "Vloží obsah souboru jako objekt: obrázek se zobrazí sám, jakýkoli jiný soubor jako jeho ikona.", {}},
    {"objektpopisikony", "Vloží obsah souboru jako objekt zobrazený jako jeho ikona.", {}},
    {"objektpopisobrazku", "Vloží nový prázdný obrázek.", {}},
    {"objektpopisdokumentu", "Vloží nový prázdný textový dokument.", {}},
    {"vsechnysoubory", "Všechny soubory (*.*)|*", {}},
    {"prochazetdlg", "Procházet", {}},
    {"kalkulackachyba", "Chyba", {}},
    {"barvanapoveda", "Obarví výběr zvolenou barvou", {}},
    {"stranahint", "strana %1", {}},
    {"aktualizacenenastavena",
     "Není nastaven server aktualizací, převaděče nelze stáhnout. Zapište jeho adresu do souboru "
     "nastavení, do oddílu [NASTAVENI] jako aktualizace=https://adresa.serveru. Soubor nastavení:",
     {}},
};

// ---------------------------------------------------------------------------------------------
// Message-table entries filled when a window's texts are applied
// ---------------------------------------------------------------------------------------------
constexpr int kMainMessages[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 15, 16};
constexpr int kEncryptionMessages[] = {11, 12, 13, 14};
constexpr int kOnlineLibraryMessages[] = {17, 18, 19};

}  // namespace

// The returned span views a static array, so it stays valid after the call.
std::span<const TextKey> windowTexts(TextWindow window)
{
    switch (window) {
    case TextWindow::Main: return kMain;
    case TextWindow::Encryption: return kEncryption;
    case TextWindow::SystemUtilities: return kSystemUtilities;
    case TextWindow::WordCheck: return kWordCheck;
    case TextWindow::OnlineLibrary: return kOnlineLibrary;
    case TextWindow::PrintPreview: return kPrintPreview;
    case TextWindow::FileFinder: return kFileFinder;
    case TextWindow::Spelling: return kSpelling;
    case TextWindow::InsertTable: return kInsertTable;
    case TextWindow::ParagraphDialog: return kParagraphDialog;
    case TextWindow::TabStopsDialog: return kTabStopsDialog;
    case TextWindow::FontDialog: return kFontDialog;
    case TextWindow::SearchDialogs: return kSearchDialogs;
    case TextWindow::CloseQuestion: return kCloseQuestion;
    case TextWindow::EncodingQuestion: return kEncodingQuestion;
    case TextWindow::CharacterMap: return kCharacterMap;
    case TextWindow::Calculator: return kCalculator;
    case TextWindow::InsertObject: return kInsertObject;
    case TextWindow::ObjectProperties: return kObjectProperties;
    }
    // Reached only for a value outside the enumerators, which gets no keys.
    return {};
}

std::span<const int> windowMessages(TextWindow window)
{
    switch (window) {
    case TextWindow::Main: return kMainMessages;
    case TextWindow::Encryption: return kEncryptionMessages;
    case TextWindow::OnlineLibrary: return kOnlineLibraryMessages;
    // Windows without numbered messages get an empty span.
    default: return {};
    }
}

// These are read when the message is shown, not when a window's texts are applied, and buildList()
// adds them after the numbered messages. Texts containing %1 ("objektvlastnosti", "objektbajtu",
// "stranahint") make checkLanguage() demand the same placeholder in a translation.
std::span<const TextKey> messageKeys() { return kMessageKeys; }

// Case is ignored. An unknown key is its own default, so the key's name is shown as the text.
const char *messageDefault(const char *key) {
    for (const TextKey &k : kMessageKeys)
        if (qstricmp(k.key, key) == 0)
            return k.defaultText;
    return key;
}

}  // namespace ru4::i18n
