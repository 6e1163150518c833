// Options, levels and observations of the bootstrap comparisons, and the run driver.
#include "engines/anova/bootstrap_engine.h"

#include "data/data_table.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "services/command_guard.h"
#include "services/prompts.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace quorel::anova::boot {

bool leOpcoes(const std::string& cd, const std::string& nsimboot, const std::string& ealpha, BootOptions& o) {
    long long i = 0;
    o.Casas_Dec = parseTypedInteger(cd, i) ? static_cast<std::int32_t>(i) : 6;
    if (o.Casas_Dec < 0) o.Casas_Dec = 0;
    if (o.Casas_Dec > 20) o.Casas_Dec = 6;

    o.N_Boot = parseTypedInteger(nsimboot, i) ? static_cast<std::int32_t>(i) : 2000;
    if (o.N_Boot < 2) o.N_Boot = 2000;

    long double a = 0;
    o.Alpha_Boot = parseTyped(ealpha, a) ? a : 0.05L;
    if (o.Alpha_Boot > 0.9999L) o.Alpha_Boot = 0.9999L;
    if (o.Alpha_Boot < 0.00001L) o.Alpha_Boot = 0.0001L;
    return o.N_Boot <= kMaxReamostragens;
}

// The value is written fixed in 16 characters with casasDec decimals, so a short number is padded
// with leading blanks. With casasDec 2, for example, 1.004 and 1.001 both give the same padded
// "1.00" and so name one level.
std::string nomeNumerico(long double x, std::int32_t casasDec) { return fmtFixed(x, 16, casasDec); }

namespace {

bool campoNumerico(const DataTable& t, int f) { return t.field(f).kind == KindNumber; }

// A level's name without the blanks that align a numeric one.
std::string aparado(const std::string& nome) { return nome.substr(std::min(nome.find_first_not_of(' '), nome.size())); }

// The level name of a record's classification value.
std::string nomeDoNivel(const BootState& s, const DataTable& t, int row) {
    const int f = s.Indice_Classe;
    // Two numeric values that round to the same text at Casas_Dec decimals name the same level.
    if (campoNumerico(t, f)) return nomeNumerico(t.numberAt(row, f), s.Casas_Dec);
    return t.textAt(row, f).toStdString();
}

// A value that is missing, or a number that is not finite (read as missing).
bool ausente(const DataTable& t, int row, int f) {
    // A non-finite number counts as missing only in a numeric field; a text field is missing only
    // when null.
    return t.isNullAt(row, f) || (campoNumerico(t, f) && !std::isfinite(t.numberAt(row, f)));
}

bool respostaAusente(const BootState& s, const DataTable& t, int row) {
    const int r = s.Indice_Resposta;
    // When the response index is out of range (Analisar sets it to -1 when no response is usable),
    // no response counts as missing. Records then take part on their classification alone.
    return r >= 0 && r < t.fieldCount() && ausente(t, row, r);
}

// A record takes part when its classification and its response are both present.
bool registroUsado(const BootState& s, const DataTable& t, int row) {
    return !ausente(t, row, s.Indice_Classe) && !respostaAusente(s, t, row);
}

long double resposta(const DataTable& t, int row, int f) {
    // A text response must parse as a number. Otherwise the whole run stops with a CommandError
    // naming the text.
    if (campoNumerico(t, f)) return t.numberAt(row, f);
    const QString text = t.textAt(row, f);
    long double v = 0;
    if (!parseTyped(text.toStdString(), v))
        throw CommandError(notANumberMessage(text).toStdString());
    return v;
}

// Inserts a record of the level named nome; returns the level's number.
std::int32_t Insere_Nivel(BootState& s, const std::string& nome) {
    // Acha_Nivel gives 0 for an unknown name and levels start at 1, so the test holds only for an
    // existing level, which gains one record.
    if (std::int32_t l = Acha_Nivel(s, nome)) {
        ++s.Niveis[static_cast<std::size_t>(l)].n;
        return l;
    }
    Tr novo;
    novo.nome = nome;
    novo.n = 1;
    // Element 0 of Niveis is a placeholder, so k()+1 is the index this level takes after
    // push_back.
    novo.indice = s.k() + 1;
    s.Niveis.push_back(novo);
    s.numeroDoNivel.emplace(nome, novo.indice);
    return novo.indice;
}

// The level of each numeric classification value met so far, so that each value is written as
// a name once however many records hold it.
using NiveisPorValor = std::unordered_map<std::uint64_t, std::int32_t>;
// Values are keyed by bit pattern. Two patterns that format alike, such as 0.0 and -0.0, still
// reach one level, because Insere_Nivel matches by name.
std::uint64_t bits(double x) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

} // namespace

std::string motivoSemResposta(const BootOptions& o, const DataTable& t) {
    // Returns the message to show, or an empty string when the response is usable.
    if (o.Indice_Resposta < 0 || o.Indice_Resposta >= t.fieldCount()) return "Selecione a variável resposta.";
    if (o.Indice_Resposta == o.Indice_Classe)
        return "A variável resposta deve ser diferente da variável classificatória.";
    return {};
}

int respostaProposta(const DataTable& t, int classe) {
    for (int f = 0; f < t.fieldCount(); ++f)
        if (f != classe && campoNumerico(t, f)) return f;
    return -1;
}

std::int32_t Acha_Nivel(const BootState& s, const std::string& nome) {
    const auto l = s.numeroDoNivel.find(nome);
    return l == s.numeroDoNivel.end() ? 0 : l->second;
}

void Le_Niveis(BootState& s, const DataTable& t) {
    // Resets to just the placeholder element 0, so a second call on the same state starts over.
    s.Niveis.assign(1, Tr{});
    s.numeroDoNivel.clear();
    s.niveisSemResposta.clear();
    const bool numerico = campoNumerico(t, s.Indice_Classe);
    NiveisPorValor conhecidos;
    std::unordered_set<std::string> semResposta;
    // Counts every record, including those left out, so Dados_Obs.nc is the table's record count
    // rather than the number of observations used.
    std::int32_t registros = 0;
    for (int row = 0; row < t.recordCount(); ++row) {
        ++registros;
        if (!ausente(t, row, s.Indice_Classe) && respostaAusente(s, t, row)) {
            std::string nome = nomeDoNivel(s, t, row);
            if (semResposta.insert(nome).second) s.niveisSemResposta.push_back(std::move(nome));
        }
        if (!registroUsado(s, t, row)) continue;
        if (!numerico) {
            Insere_Nivel(s, nomeDoNivel(s, t, row));
            continue;
        }
        // Only the first record with a given value formats its name and goes through Insere_Nivel.
        // Later ones add to the cached level's count directly.
        const auto [lugar, novo] = conhecidos.try_emplace(bits(t.numberAt(row, s.Indice_Classe)), 0);
        if (novo) lugar->second = Insere_Nivel(s, nomeDoNivel(s, t, row));
        else ++s.Niveis[static_cast<std::size_t>(lugar->second)].n;
    }
    // Those of them with a response somewhere are levels after all.
    std::erase_if(s.niveisSemResposta, [&](const std::string& nome) { return Acha_Nivel(s, nome) != 0; });
    // Each level's row of M is sized to its record count n. Le_Observacoes fills exactly that many
    // slots.
    const std::int32_t k = s.k();
    s.Dados_Obs.nl = k;
    s.Dados_Obs.nc = registros;
    s.Dados_Obs.M.assign(static_cast<std::size_t>(k), {});
    for (std::int32_t l = 1; l <= k; ++l) {
        const auto n = static_cast<std::size_t>(s.Niveis[static_cast<std::size_t>(l)].n);
        s.Dados_Obs.M[static_cast<std::size_t>(l - 1)].assign(n, 0);
    }
}

void Le_Observacoes(BootState& s, const DataTable& t) {
    // n_obs is the write position into each level's row of M. It restarts at 0 on every call, so
    // rows are overwritten rather than appended.
    for (std::size_t l = 1; l < s.Niveis.size(); ++l) s.Niveis[l].n_obs = 0;
    const bool numerico = campoNumerico(t, s.Indice_Classe);
    NiveisPorValor conhecidos;
    for (int row = 0; row < t.recordCount(); ++row) {
        // Uses the same record filter as Le_Niveis. With the same state and table, each level's
        // rows therefore receive exactly n values.
        if (!registroUsado(s, t, row)) continue;
        std::int32_t l = 0;
        if (numerico) {
            const auto [lugar, novo] = conhecidos.try_emplace(bits(t.numberAt(row, s.Indice_Classe)), 0);
            if (novo) lugar->second = Acha_Nivel(s, nomeDoNivel(s, t, row));
            l = lugar->second;
        } else {
            l = Acha_Nivel(s, nomeDoNivel(s, t, row));
        }
        if (l == 0) l = 1;
        Tr& nivel = s.Niveis[static_cast<std::size_t>(l)];
        s.Dados_Obs.M[static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(nivel.n_obs)] =
            resposta(t, row, s.Indice_Resposta);
        ++nivel.n_obs;
    }
}

void Analisar(const BootOptions& o, const DataTable& t, ReportSink& report, Prompts& prompts) {
    // The header is written before the checks below, so it stays in the report even when the run
    // stops early.
    report.clear();
    report.append("Procedimentos de comparações múltiplas via bootstrap\r\nTrelvic - Versão 1.0\r\n\r\n\r\n");
    report.append(" Arquivo:  \r\n" + o.arquivo + "\r\n\r\n");
    if (!t.active() || o.Indice_Classe < 0 || o.Indice_Classe >= t.fieldCount()) {
        prompts.showMessage(QStringLiteral("Você precisa associar um arquivo e uma variável antes."));
        return;
    }

    const std::string semResposta = motivoSemResposta(o, t);
    BootState s;
    s.threads = o.threads;
    s.Casas_Dec = o.Casas_Dec;
    s.N_Boot = o.N_Boot;
    s.Alpha_Boot = o.Alpha_Boot;
    s.Indice_Classe = o.Indice_Classe;
    s.nomeClasse = t.field(o.Indice_Classe).name.toStdString();
    // With no usable response the index becomes -1. Le_Niveis then still finds the levels, which
    // the control lookup below needs.
    s.Indice_Resposta = semResposta.empty() ? o.Indice_Resposta : -1;
    Le_Niveis(s, t);

    // The control is resolved before the response check, because it only needs the levels.
    if (o.procedimento == Procedimento::Controle) {
        nome_cont& c = s.Controle;
        // In a text field the control is taken by name. In a numeric field it is parsed (1 when it
        // does not parse) and formatted as a level name, so typing "2" finds the level of the
        // value 2 at Casas_Dec decimals.
        c.e_texto = campoNumerico(t, o.Indice_Classe) ? 0 : 1;
        if (c.e_texto == 1) {
            c.nome = o.controle;
        } else {
            long double v = 0;
            c.valor = parseTyped(o.controle, v) ? v : 1;
            c.nome = nomeNumerico(c.valor, s.Casas_Dec);
        }
        c.indice = 1;
        // When no level has the control's name, the control falls back to level 1.
        if (std::int32_t l = Acha_Nivel(s, c.nome)) c.indice = l;
    }

    if (!semResposta.empty()) {
        prompts.showMessage(QString::fromStdString(semResposta));
        return;
    }
    if (s.k() == 0) {
        prompts.showMessage(QStringLiteral("Não há observações da variável para analisar."));
        return;
    }
    // Observations are read only after both checks, so M is filled for a usable response and at
    // least one level.
    Le_Observacoes(s, t);
    const std::string nomeResposta = t.field(o.Indice_Resposta).name.toStdString();
    report.append(" Análise da variável:  " + nomeResposta + "\r\n\r\n");
    // Each level whose responses are all missing is reported by its name without alignment blanks.
    if (!s.niveisSemResposta.empty()) {
        for (const std::string& nome : s.niveisSemResposta)
            report.append("O nível " + aparado(nome) + " de " + s.nomeClasse + " foi deixado de fora: todas as suas observações de " +
                          nomeResposta + " estão ausentes.\r\n");
        report.append("\r\n");
    }
    switch (o.procedimento) {
    case Procedimento::Tukey:
        report.append("Comparações múltiplas bootstrap análogas ao procedimento de Tukey\r\n\r\n");
        // kind 1 selects the Tukey-like grouping and kind 2 the SNK-like one in ZBT_Boot.
        ZBT_Boot(s, 1, report);
        break;
    case Procedimento::SNK:
        report.append("Comparações múltiplas bootstrap análogas ao procedimento SNK\r\n\r\n");
        ZBT_Boot(s, 2, report);
        break;
    case Procedimento::ScottKnott:
        report.append("Análise de agrupamento de Scott e Knott via bootstrap\r\n\r\n");
        SK_Boot(s, report);
        break;
    case Procedimento::Controle:
        // No heading is appended here for comparisons with a control.
        ZBT_Boot_Controle(s, report);
        break;
    }
}

} // namespace quorel::anova::boot
