// The program's own message boxes met as a user meets them: while the reader
// lives, the real dialogs are shown (no scripted service), each box on screen
// is read and closed with Enter, and the texts are kept in order. Link Qt6::Test.
#pragma once

#include "ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace teste {

class LeitorCaixas {
public:
    LeitorCaixas() : anterior_(&ui::DialogService()) {
        ui::SetDialogService(nullptr);
        QObject::connect(&olho_, &QTimer::timeout, [this] {
            if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Textos << caixa->text();
                Titulos << caixa->windowTitle();
                QStringList botoes;
                for (QAbstractButton* b : caixa->buttons()) botoes << b->text().remove(QLatin1Char('&'));
                Botoes << botoes.join(QLatin1Char('|'));
                QTest::keyClick(caixa, Qt::Key_Return);
            }
        });
        olho_.start(0);
    }
    ~LeitorCaixas() {
        olho_.stop();
        ui::SetDialogService(anterior_);
    }
    QStringList Textos;
    QStringList Titulos;  // the window titles, as the user reads them
    QStringList Botoes;   // each box's button captions, without hot-key marks, joined by "|"

private:
    ui::IDialogService* anterior_;
    QTimer olho_;
};

}  // namespace teste
